// The checkpoint thread on a real SQLite file through the ODBC driver: what reaches the file and when is read from
// the files themselves (a WAL-mode database file is written only by checkpoints).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "CoreFixture.h"
#include "core/storage/WalCheckpointer.h"

namespace {
constexpr int kNeverMs = 3'600'000;
constexpr int kOftenMs = 1;
constexpr int kPageBytes = 4096 + 24; // a log frame: a page and its header
constexpr int kSqliteOwnLimitPages = 1000;

long long FileSize(const std::string& path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

bool Eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct CWalRig
{
    CCoreFixture f;
    std::string wal = f.dbPath + "-wal";
    int rows = 0;

    CWalRig() { EXPECT_TRUE(f.primary.Execute("CREATE TABLE Filler (Id INTEGER, Body TEXT)")); }
    std::unique_ptr<CWalCheckpointer> Checkpointer(int intervalMs)
    {
        auto checkpointer =
            std::make_unique<CWalCheckpointer>(f.log, f.store.connection, "gHoRbUcXe", f.dbPath, intervalMs);
        EXPECT_TRUE(checkpointer->Start(f.db));
        return checkpointer;
    }
    // Each row a commit of its own, each over a page long.
    void Write(int count)
    {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(f.primary.Execute("INSERT INTO Filler (Id, Body) VALUES (?, ?)",
                                          {++rows, std::string(5000, static_cast<char>('a' + rows % 26))}));
        }
    }
    std::int32_t Count(CDbConnection& connection)
    {
        std::int32_t count = -1;
        EXPECT_TRUE(connection.Execute("SELECT COUNT(*) FROM Filler WHERE LENGTH(Body) = 5000"));
        connection.BindLong(1, &count);
        connection.Fetch();
        connection.EndRead();
        return count;
    }
    // A checkpoint that began after everything written so far, and copied all of it.
    static bool CopiedAll(const CWalCheckpointer& checkpointer)
    {
        const std::uint64_t after = checkpointer.Runs() + 1;
        return Eventually([&] {
            const CWalCheckpointer::CResult last = checkpointer.LastResult();
            return checkpointer.Runs() > after && last.ran && last.logFrames > 0 && last.copiedFrames == last.logFrames;
        });
    }
};
} // namespace

TEST(WalCheckpointer, TheProgramsCommitsLeaveTheLogToTheThreadWhichCopiesItAndTheLogStartsAgain)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "SQLite's write-ahead log only";
    }
    CWalRig rig;
    auto idle = rig.Checkpointer(kNeverMs);
    const long long fileBefore = FileSize(rig.f.dbPath);
    rig.Write(600);
    rig.f.primary.Reconnect(); // as the store health does: the setting holds
    rig.Write(600);
    // Past SQLite's own limit, and none of it in the file yet: no commit checkpointed.
    EXPECT_GT(FileSize(rig.wal), 2LL * kSqliteOwnLimitPages * kPageBytes);
    EXPECT_EQ(FileSize(rig.f.dbPath), fileBefore);
    idle.reset();

    auto worker = rig.Checkpointer(kOftenMs);
    ASSERT_TRUE(CWalRig::CopiedAll(*worker));
    EXPECT_GT(worker->LastResult().logFrames, 2 * kSqliteOwnLimitPages);
    EXPECT_GT(FileSize(rig.f.dbPath), fileBefore + 1200LL * 5000);
    // All of it copied: the next commits write the log from its beginning again, so it grows no further.
    worker.reset();
    const long long logSize = FileSize(rig.wal);
    rig.Write(300);
    EXPECT_EQ(FileSize(rig.wal), logSize);
    EXPECT_EQ(rig.Count(rig.f.secondary), 1500);
    EXPECT_EQ(rig.f.LogText(), "");
}

TEST(WalCheckpointer, NothingIsLostWhenCommitsAndCheckpointsOverlap)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "SQLite's write-ahead log only";
    }
    CWalRig rig;
    auto worker = rig.Checkpointer(kOftenMs);
    rig.Write(1500);
    ASSERT_TRUE(CWalRig::CopiedAll(*worker));
    EXPECT_EQ(rig.Count(rig.f.secondary), 1500);

    // Closed the way the program closes: the thread first, then the connections, the last of which takes the log
    // away. A connection opened afterwards finds every row in the file.
    worker.reset();
    rig.f.primary.Disconnect();
    rig.f.secondary.Disconnect();
    EXPECT_EQ(FileSize(rig.wal), -1);
    CDbConnection reopened(rig.f.log, rig.f.store.connection, "gHoRbUcXe");
    ASSERT_TRUE(reopened.Connect(rig.f.dbPath));
    EXPECT_EQ(rig.Count(reopened), 1500);
    EXPECT_EQ(rig.f.LogText(), "");
}

TEST(WalCheckpointer, ARemovedFileIsLetGoAndNeverMadeAgainAndTheFilePutBackIsFollowed)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "SQLite's write-ahead log only";
    }
    CWalRig rig;
    auto worker = rig.Checkpointer(kOftenMs);
    rig.Write(50);
    ASSERT_TRUE(CWalRig::CopiedAll(*worker));
    // With its log and index: a file put back at the path must not meet the old ones.
    for (const char* part : {"", "-wal", "-shm"}) {
        ASSERT_EQ(std::rename((rig.f.dbPath + part).c_str(), rig.f.dir.File(std::string("aside.dat") + part).c_str()),
                  0);
    }
    const std::uint64_t runs = worker->Runs();
    ASSERT_TRUE(Eventually([&] { return worker->Runs() > runs + 2; }));
    EXPECT_EQ(FileSize(rig.f.dbPath), -1);
    EXPECT_FALSE(worker->LastResult().ran);

    // Another file at the path, which the connections open again as the store health does; only the thread's
    // checkpoints put its rows into it.
    CTempDir other;
    const std::string replacement = FreshDatabase(other);
    ASSERT_EQ(std::rename(replacement.c_str(), rig.f.dbPath.c_str()), 0);
    ASSERT_TRUE(rig.f.primary.Reconnect());
    ASSERT_TRUE(rig.f.secondary.Reconnect());
    ASSERT_TRUE(rig.f.primary.Execute("CREATE TABLE Filler (Id INTEGER, Body TEXT)"));
    const long long fileBefore = FileSize(rig.f.dbPath);
    rig.Write(100);
    ASSERT_TRUE(Eventually([&] { return FileSize(rig.f.dbPath) > fileBefore + 100LL * 5000; }));
    EXPECT_EQ(rig.Count(rig.f.secondary), 100);
}
