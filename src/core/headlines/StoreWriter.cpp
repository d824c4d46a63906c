#include "core/headlines/StoreWriter.h"

#include <algorithm>

#include "core/log/LogFile.h"
#include "core/ports/IWaker.h"
#include "core/storage/History.h"
#include "core/storage/WalCheckpointer.h"

CStoreWriter::CStoreWriter(CLogFile& log, std::string connectionTemplate, std::string password, std::string path,
                           IWaker& waker)
    : m_log(log), m_connection(log, std::move(connectionTemplate), std::move(password)), m_file(std::move(path)),
      m_waker(waker)
{
    m_store.IndexHistoryLater();
    // A known fault is the store health's to tell, on the window thread, with the page it failed.
    m_connection.SetFaultSink([this](EDbFault fault, const std::string& message) {
        m_lastFault = fault;
        m_lastFaultMessage = message;
        return fault == EDbFault::None || fault == EDbFault::Other;
    });
}

CStoreWriter::~CStoreWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CStoreWriter::Start()
{
    if (m_thread.joinable() || !m_file.Open(m_connection)) {
        return false;
    }
    Configure();
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CStoreWriter::Configure()
{
    // The program's checkpointer copies the log back; the writer's commits do so only past its backstop.
    m_connection.SetAutoCheckpoint(CWalCheckpointer::kBackstopPages);
    // Its writes reach the ends of the indexes and the pages a lookup just read; the window thread's connection
    // keeps the full cache for the lookups.
    m_connection.Probe("PRAGMA cache_size = -512");
}

void CStoreWriter::Submit(CPageToStore page)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({std::move(page), {}, {}});
        ++m_unsettled;
        // Only what ends the thread's waits: something to store, or a commit's worth gathered. Woken for each page
        // of a first round, it woke only to wait again, and the job paid a system call per page.
        wake = m_queue.size() == 1 || m_queue.size() == kMostPagesInOneCommit;
    }
    if (wake) {
        m_wake.notify_one();
    }
}

void CStoreWriter::MarkAlerted(const CNewsEntry& entry, const std::string& phrase)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({std::nullopt, entry, phrase});
    }
    m_wake.notify_one();
}

void CStoreWriter::Execute(const CStatement& statement, CDbParams params)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({std::nullopt, {}, {}, &statement, std::move(params)});
    }
    m_wake.notify_one();
}

std::optional<CPageToStore> CStoreWriter::TakeStored()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stored.empty()) {
        return std::nullopt;
    }
    CPageToStore page = std::move(m_stored.front());
    m_stored.pop_front();
    --m_unsettled;
    return page;
}

bool CStoreWriter::HasStored() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_stored.empty();
}

std::size_t CStoreWriter::Unsettled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unsettled;
}

bool CStoreWriter::Full() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unsettled - m_stored.size() >= kMostPagesQueued;
}

void CStoreWriter::Run()
{
    const auto ready = [this] { return m_stop || !m_queue.empty(); };
    bool unindexed = true;            // rows may wait for the index, an earlier run's too
    bool indexing = false;            // under way: its next commit follows at once while nothing else comes
    std::size_t rowsSinceIndexed = 0; // stored by this thread since the index last caught up
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        bool idle = false;
        if (!unindexed) {
            m_wake.wait(lock, ready);
        } else {
            idle = !m_wake.wait_for(lock, indexing ? std::chrono::milliseconds(0) : kIdleBeforeIndexing, ready);
        }
        const bool stopping = m_stop && m_queue.empty();
        if (unindexed && (idle || stopping || rowsSinceIndexed >= kMostRowsUnindexed)) {
            lock.unlock();
            indexing = IndexHistory();
            lock.lock();
            // A failure is tried again after the next rows, not in a loop.
            unindexed = indexing;
            rowsSinceIndexed =
                indexing ? rowsSinceIndexed - std::min<std::size_t>(rowsSinceIndexed, kMostRowsIndexedInOneCommit) : 0;
            continue;
        }
        if (stopping) {
            return; // with everything given written and indexed
        }
        indexing = false;
        m_wake.wait_for(lock, kGatherBeforeCommit,
                        [this] { return m_stop || m_queue.size() >= kMostPagesInOneCommit; });
        std::vector<CTask> tasks;
        std::size_t pages = 0;
        std::size_t items = 0;
        while (!m_queue.empty() && pages < kMostPagesInOneCommit && items < kMostItemsInOneCommit) {
            if (const std::optional<CPageToStore>& page = m_queue.front().page) {
                ++pages;
                items += page->items.size();
            }
            tasks.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        lock.unlock();
        const std::size_t done = Write(tasks);
        lock.lock();
        for (std::size_t i = tasks.size(); i > done; --i) {
            m_queue.push_front(std::move(tasks[i - 1]));
        }
        for (std::size_t i = 0; i < done; ++i) {
            if (tasks[i].page) {
                rowsSinceIndexed += tasks[i].page->items.size();
                unindexed = unindexed || !tasks[i].page->items.empty();
                m_stored.push_back(std::move(*tasks[i].page));
            }
        }
        lock.unlock();
        m_waker.Wake();
        lock.lock();
    }
}

bool CStoreWriter::FollowFile()
{
    const CFollowedFile::EFollow file = m_file.Follow(m_connection);
    if (file == CFollowedFile::EFollow::Reopened) {
        Configure();
    }
    return file != CFollowedFile::EFollow::Missing;
}

bool CStoreWriter::IndexHistory()
{
    if (!FollowFile() || !m_connection.BeginTransaction()) {
        return false;
    }
    const int moved = IndexNewHistory(m_connection, kMostRowsIndexedInOneCommit);
    if (moved >= 0 && m_connection.Commit()) {
        return moved > 0;
    }
    // As after a failed commit of pages: the next turn connects afresh.
    m_connection.Disconnect();
    return false;
}

std::size_t CStoreWriter::Write(std::vector<CTask>& tasks)
{
    if (!FollowFile()) {
        for (CTask& task : tasks) {
            if (task.page) {
                task.page->failed = true;
                task.page->faultMessage = "the database file " + m_file.Path() + " cannot be opened";
            }
        }
        m_log.Write("Headlines not stored: the database file " + m_file.Path() + " cannot be opened\n");
        return tasks.size();
    }
    // A mark or a statement names rows committed before it was given, so it rides in the same transaction.
    m_store.BeginPage();
    std::size_t done = 0;
    CPageToStore* failed = nullptr;
    while (done < tasks.size() && !failed) {
        CTask& task = tasks[done++];
        if (task.statement) {
            m_db.Execute(*task.statement, task.params);
            continue;
        }
        if (!task.page) {
            m_store.MarkAlerted(task.alerted, task.phrase);
            continue;
        }
        CPageToStore& page = *task.page;
        m_lastFault = EDbFault::None;
        if (!m_store.StoreItems(page.items, page.knownEndsNothing, page.nowUtc, page.toShow)) {
            failed = &page;
            page.failed = true;
            page.fault = m_lastFault;
            page.faultMessage = m_lastFaultMessage;
        }
    }
    const EDbFault pageFault = failed ? failed->fault : EDbFault::None;
    m_lastFault = EDbFault::None;
    if (m_store.CommitPage()) {
        LetGoAfter(pageFault);
        return done;
    }
    for (std::size_t i = 0; i < done; ++i) {
        if (std::optional<CPageToStore>& page = tasks[i].page) {
            page->failed = true;
            page->fault = m_lastFault == EDbFault::None ? pageFault : m_lastFault;
            page->faultMessage = m_lastFault == EDbFault::None ? page->faultMessage : m_lastFaultMessage;
            page->toShow.clear();
        }
    }
    // A failed commit leaves the driver unsure whether a transaction is open: the next turn connects afresh.
    m_connection.Disconnect();
    return done;
}

void CStoreWriter::LetGoAfter(EDbFault fault)
{
    if (fault == EDbFault::ReadOnly || fault == EDbFault::Io || fault == EDbFault::Corrupt || fault == EDbFault::Lost) {
        m_connection.Disconnect();
    }
}
