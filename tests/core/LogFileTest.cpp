#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/log/LogFile.h"

namespace {

TEST(LogFile, AppendsAcrossRunsWithCrLfLineEnds)
{
    CTempDir dir;
    const std::string path = dir.File("Log.txt");
    {
        CLogFile first(path);
        ASSERT_TRUE(first.IsOpen());
        // A statement failure whose driver message is empty.
        first.Write(std::string() + "\n" + "SELECT 1");
        first.Write("\n");
    }
    {
        CLogFile second(path);
        second.Write("Timeout 3/14/2006 9:5  http://x/y\n");
        second.Flush();
        EXPECT_EQ(ReadFile(path), "\r\nSELECT 1\r\nTimeout 3/14/2006 9:5  http://x/y\r\n");
    }
}

TEST(LogFile, SecondLogOnTheSameFileWritesNothing)
{
    CTempDir dir;
    const std::string path = dir.File("Log.txt");
    CLogFile first(path);
    first.Write("one\n");
    {
        CLogFile second(path);
        EXPECT_FALSE(second.IsOpen());
        second.Write("from the second copy\n");
        second.Flush();
    }
    first.Write("two\n");
    first.Flush();
    EXPECT_EQ(ReadFile(path), "one\r\ntwo\r\n");
}

TEST(LogFile, UnopenableFileDropsEverything)
{
    CTempDir dir;
    CLogFile log(dir.File("no-such-folder/Log.txt"));
    EXPECT_FALSE(log.IsOpen());
    log.Write("lost\n");
    log.Flush();
}

} // namespace
