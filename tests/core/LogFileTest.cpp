/*
 * Checks CLogFile against real files in a temporary folder: it appends, writes line ends as CR LF,
 * holds its file against a second log and moves a full file aside under the name with .1. Two
 * tests fork a child that writes the log, so that the child can be killed or run under a file size
 * limit without touching the test process. The parent then reads what reached the file.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "core/log/LogFile.h"

namespace {

TEST(LogFile, AppendsAcrossRunsWithCrLfLineEnds)
{
    CTempDir dir;
    const std::string path = dir.File("Log.txt");
    {
        // The inner block ends the first log before the second opens the file; while the first
        // lives, the second would not get it.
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
        // The refused log takes writes and flushes without an error and drops them, so a caller
        // need not ask IsOpen first.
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

TEST(LogFile, EntryIsOnDiskWhenTheProcessIsKilledRightAfter)
{
    CTempDir dir;
    const std::string path = dir.File("Log.txt");
    // The pipe tells the parent that Write has returned, so the kill cannot come too early. The
    // child calls no Flush: Write alone must have handed the entry to the system.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CLogFile log(path);
        log.Write("attempt to write a readonly database\nINSERT INTO NEWS VALUES (?)\n");
        char done = 'x';
        (void)!::write(ready[1], &done, 1);
        ::pause(); // killed here, with no destructor and no exit handler run
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Shows that the child died by the signal and did not leave in an orderly way that could have
    // flushed the log.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(path), "attempt to write a readonly database\r\nINSERT INTO NEWS VALUES (?)\r\n");
}

TEST(LogFile, PastTheLimitTheFileIsKeptAsDotOneAndANewOneStarts)
{
    CTempDir dir;
    const std::string path = dir.File("Log.txt");
    // A log kept earlier is replaced: its text is gone from the .1 file below.
    WriteFile(path + ".1", "an older kept log\r\n");
    {
        CLogFile log(path, 20);
        log.Write("0123456789\n"); // 12 bytes
        log.Write("abcdefghij\n"); // 24: past the limit after this one
        // The entry that passes the limit stays in the file with the one before it. The move comes
        // with the next write, so entries are not split between the two files.
        EXPECT_EQ(ReadFile(path), "0123456789\r\nabcdefghij\r\n");
        log.Write("next\n");
        log.Write("and more\n");
    }
    EXPECT_EQ(ReadFile(path + ".1"), "0123456789\r\nabcdefghij\r\n");
    EXPECT_EQ(ReadFile(path), "next\r\nand more\r\n");
    // A run that starts on a full file keeps it too, and still holds the lock on the new one.
    CLogFile again(path, 10);
    again.Write("third\n");
    CLogFile second(path, 10);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(ReadFile(path + ".1"), "next\r\nand more\r\n");
    EXPECT_EQ(ReadFile(path), "third\r\n");
}

TEST(LogFile, AFullDiskLeavesNoHalfEntry)
{
    CTempDir dir;
    const std::string path = dir.File("Log.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit makes the third entry's write take only part of it, as a full disk does.
        ::signal(SIGXFSZ, SIG_IGN);
        // Two entries take 24 of the 30 bytes, so only 6 of the third one's 13 fit, and those must
        // not stay in the file. With SIGXFSZ ignored the write comes back short or fails instead
        // of ending the child.
        struct rlimit limit = {30, 30};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CLogFile log(path);
        log.Write("0123456789\n");
        log.Write("abcdefghij\n");
        log.Write("cut in half\n");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(ReadFile(path), "0123456789\r\nabcdefghij\r\n");
}

} // namespace
