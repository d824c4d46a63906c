#include "core/directory/DirectoryScanJob.h"

#include <algorithm>

#include "core/app/JobCodes.h"
#include "core/app/JobContext.h"
#include "core/directory/RecordTree.h"

namespace {
constexpr std::string_view kEndMarker = "Yahoo! Inc.";
constexpr std::string_view kNameMarker = "size=-1";
} // namespace

CDirectoryScanJob::CDirectoryScanJob(CJobContext& context, CRecordTree& records, std::size_t pageCapacity,
                                     const CDirectoryScan& scan, int pageEnded, int withoutStart)
    : m_context(context), m_page(context, pageCapacity), m_records(records), m_scan(scan), m_pageEnded(pageEnded),
      m_withoutStart(withoutStart)
{
}

bool CDirectoryScanJob::Start()
{
    if (m_state != 0) {
        return false;
    }
    m_state = 1;
    return true;
}

void CDirectoryScanJob::Step()
{
    // Another directory run has emptied the shared set while this one was paused: what it gathered is
    // gone, so it starts over rather than save another job's records.
    if (m_state > 1 && m_records.Generation() != m_generation) {
        m_page.Release();
        m_state = 1;
    }
    switch (m_state) {
    case 1:
    case 2:
    case 3:
        SetUpStep();
        break;
    case kRequest:
        Request();
        break;
    case kReadPage:
        m_page.Read();
        m_state = m_page.SeekStart(m_scan.startMarker) ? kScanPage : m_withoutStart;
        break;
    case kScanPage:
        ScanPosition();
        break;
    case kSave:
        if (Save()) {
            m_state = kFinish;
        }
        break;
    case kFinish:
        Finish();
        break;
    default:
        break;
    }
}

void CDirectoryScanJob::BeginRun()
{
    m_records.RemoveAll();
    m_generation = m_records.Generation();
    m_context.status.SetStatusText(std::string(m_scan.gathering));
}

void CDirectoryScanJob::Request()
{
    switch (m_page.Fetch(m_page.Server() + "/p/" + PagePath())) {
    case CDirectoryPage::EFetch::Pending:
        break;
    case CDirectoryPage::EFetch::Failed:
        FailRequest();
        break;
    case CDirectoryPage::EFetch::Succeeded:
        m_state = kReadPage;
        break;
    }
}

void CDirectoryScanJob::ScanPosition()
{
    if (m_page.AtEnd()) {
        m_state = m_pageEnded;
        return;
    }
    const std::size_t p = m_page.Cursor();
    m_page.Advance(1);
    if (m_page.TextAt(p, kEndMarker)) {
        m_state = m_pageEnded;
        return;
    }
    if (!m_page.TextAt(p + 1, m_scan.entryMarker)) {
        return;
    }
    m_page.Advance(m_scan.entryMarker.size());
    ReadEntry();
}

bool CDirectoryScanJob::ReadLinkEntry(std::size_t pathCapacity, std::size_t nameCapacity, std::string& path,
                                      std::string& name)
{
    using ECopy = CDirectoryPage::ECopy;
    if (m_page.CopyUntil('>', pathCapacity, false, CDirectoryPage::kNoLimit, path) != ECopy::Stopped) {
        return false;
    }
    if (!m_page.SkipTo(kNameMarker)) {
        return false;
    }
    m_page.Advance(kNameMarker.size() + 1);
    if (m_page.CopyUntil('<', nameCapacity, true, CDirectoryPage::kNoLimit, name) != ECopy::Stopped) {
        return false;
    }
    SeparatorFree(name);
    return true;
}

void CDirectoryScanJob::SeparatorFree(std::string& name)
{
    // '|' divides a record's fields: one inside a name would split it and shift every later field.
    std::replace(name.begin(), name.end(), CFieldString::kDelimiter, '/');
}

void CDirectoryScanJob::Gather(CFieldString record)
{
    m_record = std::move(record);
    m_records.Insert(new CFieldString(m_record), true);
}

bool CDirectoryScanJob::Save()
{
    CStoreHealth* health = m_context.storeHealth;
    if (health && !health->Writable()) {
        return false;
    }
    // The old directory goes in the same commit as the new one comes, so a failure leaves the old one whole.
    CDatabase& db = m_context.db;
    CDbConnection& connection = db.On(m_scan.insert);
    CDbTransaction transaction(connection);
    const std::string deleteAll = m_scan.deleteAll.text;
    const std::string table = deleteAll.substr(deleteAll.rfind(' ') + 1);
    bool saved = connection.LockForRebuild(table) && connection.Execute(deleteAll);
    int count = 0;
    for (CRecordTreeIterator it(m_records); saved && it.IsValid(); it.Next()) {
        const CFieldString& record = *it.Get();
        CDbParams fields;
        for (int i = 0; i < m_scan.fields; ++i) {
            fields.emplace_back(record.GetField(i).Text());
        }
        if (db.Execute(m_scan.insert, fields)) {
            ++count;
        } else if (connection.LastFault() == EDbFault::Other) {
            transaction.Accept(); // a row the database refuses is passed over, as its log entry says
        } else {
            saved = false;
        }
    }
    if (transaction.End() && saved) {
        m_context.status.SetStatusText(std::to_string(count) + std::string(m_scan.found));
        return true;
    }
    if (health && health->Paused()) {
        return false;
    }
    m_context.status.SetStatusText("The directory was not saved: " + connection.LastError());
    return true;
}

void CDirectoryScanJob::FailRequest()
{
    m_context.prompter.Message(CDirectoryPage::kServerNotAvailable, EPromptIcon::Information);
    // Finished in this same step: a failed fetch may already have cleared the job code, and then this job
    // would not be stepped again.
    Finish();
}

void CDirectoryScanJob::Finish()
{
    // What this run gathered is in the database or given up; tens of thousands of records need not wait in
    // memory for the next run. A set another run has taken over since is left to that run.
    if (m_records.Generation() == m_generation) {
        m_records.RemoveAll();
    }
    m_page.Release();
    m_state = 0;
    m_context.jobs.SetJobCode(kJobNone);
}
