#include "core/headlines/StoreWriter.h"

#include "core/log/LogFile.h"
#include "core/ports/IWaker.h"
#include "core/storage/WalCheckpointer.h"

CStoreWriter::CStoreWriter(CLogFile& log, std::string connectionTemplate, std::string password, std::string path,
                           IWaker& waker)
    : m_log(log), m_connection(log, std::move(connectionTemplate), std::move(password)), m_file(std::move(path)),
      m_waker(waker)
{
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({std::move(page), {}, {}});
        ++m_unsettled;
    }
    m_wake.notify_one();
}

void CStoreWriter::MarkAlerted(const CNewsEntry& entry, const std::string& phrase)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({std::nullopt, entry, phrase});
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

void CStoreWriter::WaitForOldest()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_written.wait(lock, [this] { return !m_stored.empty() || m_unsettled == 0; });
}

void CStoreWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty()) {
            return; // stopping, with everything given written
        }
        std::vector<CTask> tasks;
        std::size_t pages = 0;
        while (!m_queue.empty() && pages < kMostPagesInOneCommit) {
            pages += m_queue.front().page ? 1 : 0;
            tasks.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        lock.unlock();
        Write(tasks);
        lock.lock();
        for (CTask& task : tasks) {
            if (task.page) {
                m_stored.push_back(std::move(*task.page));
            }
        }
        m_written.notify_all();
        lock.unlock();
        m_waker.Wake();
        lock.lock();
    }
}

void CStoreWriter::Write(std::vector<CTask>& tasks)
{
    const CFollowedFile::EFollow file = m_file.Follow(m_connection);
    if (file == CFollowedFile::EFollow::Reopened) {
        Configure();
    }
    if (file == CFollowedFile::EFollow::Missing) {
        for (CTask& task : tasks) {
            if (task.page) {
                task.page->failed = true;
                task.page->faultMessage = "the database file " + m_file.Path() + " cannot be opened";
            }
        }
        m_log.Write("Headlines not stored: the database file " + m_file.Path() + " cannot be opened\n");
        return;
    }
    // A mark names a row committed before it was given, so it rides in the same transaction.
    m_store.BeginPage();
    for (CTask& task : tasks) {
        if (!task.page) {
            m_store.MarkAlerted(task.alerted, task.phrase);
            continue;
        }
        CPageToStore& page = *task.page;
        m_lastFault = EDbFault::None;
        if (!m_store.StoreItems(page.items, page.knownEndsNothing, page.nowUtc, page.toShow)) {
            page.failed = true;
            page.fault = m_lastFault;
            page.faultMessage = m_lastFaultMessage;
        }
        page.items.clear();
    }
    m_lastFault = EDbFault::None;
    if (m_store.CommitPage()) {
        return;
    }
    for (CTask& task : tasks) {
        if (task.page) {
            task.page->failed = true;
            task.page->fault = m_lastFault;
            task.page->faultMessage = m_lastFaultMessage;
            task.page->toShow.clear();
        }
    }
}
