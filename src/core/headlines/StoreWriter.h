#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/headlines/HeadlineStore.h"
#include "core/storage/Database.h"
#include "core/storage/DbConnection.h"
#include "core/storage/FollowedFile.h"

class CLogFile;
class IWaker;

// One page's new items on their way into the store, and what became of them.
struct CPageToStore
{
    std::vector<CPendingItem> items; // freed with the page by the job's thread, which made them
    bool knownEndsNothing = false;   // a feed or a page read again: an item already there does not end it
    std::int64_t nowUtc = 0;
    // Answered once the page is committed.
    bool failed = false;             // an item or the commit failed
    EDbFault fault = EDbFault::None; // of the failed statement
    std::string faultMessage;        // the driver's message for it
    std::vector<CNewsEntry> toShow;  // stored, committed and to be shown, in page order
};

// Stores a SQLite file's new headlines from a thread and a connection of its own, so that the window thread goes on
// to the next page while a page's rows are written. Pages are stored in the order given, each item by the same rules
// as on the window thread; the pages waiting when the thread comes round share one transaction, so one commit covers
// them, and a failed item gives up only its own page. A page is answered once its transaction is committed: nothing of
// it is shown before. Alert marks go in the same order, after the page they belong to. The rows are indexed for search
// once the thread has had nothing to store for a moment, or when many wait: until then a search finds them by their
// folded words.
class CStoreWriter final
{
public:
    // A larger commit costs less per item; a sector's first round, where every headline is new, goes in commits of
    // 7 to 10 ms here (300 items), still inside the 20 ms or so that another connection's write waits for the lock.
    static constexpr std::size_t kMostPagesInOneCommit = 32;
    static constexpr std::size_t kMostItemsInOneCommit = 300;
    // Pages given close together share a commit: a commit costs about 0.1 ms of its own, and in a sector's first round
    // a page comes every 0.1 ms or so, so that without the wait nearly every page would be a commit.
    static constexpr std::chrono::milliseconds kGatherBeforeCommit{2};
    // Given and not yet committed, past which the job waits before it gives more.
    static constexpr std::size_t kMostPagesQueued = 2 * kMostPagesInOneCommit;
    // Indexed with each commit, a sector's first round (every headline new) would cost the thread nearly a third more;
    // indexed afterwards in commits of 1,000 rows, the same rows cost nearly a third less than that. A search reads
    // 10,000 unindexed rows in about 3 ms.
    static constexpr std::chrono::milliseconds kIdleBeforeIndexing{100};
    static constexpr std::size_t kMostRowsUnindexed = 10000;
    static constexpr std::int32_t kMostRowsIndexedInOneCommit = 1000;

    CStoreWriter(CLogFile& log, std::string connectionTemplate, std::string password, std::string path, IWaker& waker);
    // Everything given is stored before the thread ends.
    ~CStoreWriter();
    CStoreWriter(const CStoreWriter&) = delete;
    CStoreWriter& operator=(const CStoreWriter&) = delete;

    // Opens its connection and starts its thread; false when the file cannot be opened (never a missing one).
    bool Start();

    void Submit(CPageToStore page);
    void MarkAlerted(const CNewsEntry& entry, const std::string& phrase);
    // Another write of the job's, one of the catalogue's statements, in the same order.
    void Execute(const CStatement& statement, CDbParams params);
    // The oldest page given, once committed; nothing while it is still on its way. Each waking of the waker says
    // a page may be in.
    std::optional<CPageToStore> TakeStored();
    bool HasStored() const;
    // Given and not yet taken.
    std::size_t Unsettled() const;
    // Given past kMostPagesQueued and not yet committed.
    bool Full() const;

private:
    struct CTask
    {
        std::optional<CPageToStore> page; // else an alert mark, or else a statement
        CNewsEntry alerted;
        std::string phrase;
        const CStatement* statement = nullptr;
        CDbParams params{};
    };
    // What the connection needs after each opening.
    void Configure();
    void Run();
    // The tasks taken in one turn, in one transaction, up to and with the first page that fails: those after it are
    // written in a transaction of their own, since the failure may have undone this one. Returns how many were done.
    std::size_t Write(std::vector<CTask>& tasks);
    // Reopens the file where it was replaced, the connection configured afresh; false while it is missing.
    bool FollowFile();
    // Indexes up to kMostRowsIndexedInOneCommit stored rows in a transaction of its own; true while more wait.
    bool IndexHistory();
    // After a failure of the file or the connection (not of the statement), the next turn connects afresh.
    void LetGoAfter(EDbFault fault);

    CLogFile& m_log;
    CDbConnection m_connection; // the thread's alone once it runs
    CDatabase m_db{m_connection, m_connection};
    CHeadlineStore m_store{m_db};
    CFollowedFile m_file;
    IWaker& m_waker;
    // What the connection's last failed statement was, for the page it failed in.
    EDbFault m_lastFault = EDbFault::None;
    std::string m_lastFaultMessage;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::deque<CTask> m_queue;
    std::size_t m_unsettled = 0;
    std::deque<CPageToStore> m_stored;
    std::thread m_thread;
};
