#include "directory/SectorDirJob.h"

#include "app/JobCodes.h"
#include "app/JobContext.h"
#include "directory/RecordTree.h"

namespace {
constexpr std::string_view kStartMarker = "Cash Flow (mrq)";
constexpr std::string_view kEndMarker = "Yahoo! Inc.";
constexpr std::string_view kLinkMarker = "href=";
constexpr std::string_view kNameMarker = "size=-1";
} // namespace

CSectorDirJob::CSectorDirJob(CJobContext& context, CRecordTree& records)
    : m_context(context), m_records(records), m_page(context, kPageCapacity)
{
}

bool CSectorDirJob::Start()
{
    if (m_state != 0) {
        return false;
    }
    m_state = 1;
    return true;
}

void CSectorDirJob::Step()
{
    // Another directory run has emptied the shared set while this one was paused: what it gathered is
    // gone, so it starts over rather than save another job's records.
    if (m_state > 1 && m_records.Generation() != m_generation) {
        m_page.Release();
        m_state = 1;
    }
    switch (m_state) {
    case 1:
        m_records.RemoveAll();
        m_generation = m_records.Generation();
        m_context.status.SetStatusText("Gathering Sectors");
        m_state = 2;
        break;
    case 2:
        m_page.AllocateBuffer();
        m_page.CreateSession();
        m_state = 3;
        break;
    case 3:
        // A host that cannot be used makes the fetch fail, which is reported there.
        m_page.Connect();
        m_state = 4;
        break;
    case 4:
        switch (m_page.Fetch(m_page.Server() + "/p/sectors.html")) {
        case CDirectoryPage::EFetch::Pending:
            return;
        case CDirectoryPage::EFetch::Failed:
            FailRequest();
            return;
        case CDirectoryPage::EFetch::Succeeded:
            m_state = 5;
            break;
        }
        break;
    case 5:
        m_page.Read();
        // Without its start marker the page is no sector index: the table keeps its rows.
        m_state = m_page.SeekStart(kStartMarker) ? 6 : 8;
        break;
    case 6:
        ScanPosition();
        break;
    case 7:
        Save();
        m_state = 8;
        break;
    case 8:
        Finish();
        break;
    default:
        break;
    }
}

void CSectorDirJob::ScanPosition()
{
    if (m_page.AtEnd()) {
        m_state = 7;
        return;
    }
    const std::size_t p = m_page.Cursor();
    m_page.Advance(1);
    if (m_page.TextAt(p, kEndMarker)) {
        m_state = 7;
        return;
    }
    if (!m_page.TextAt(p + 1, kLinkMarker)) {
        return;
    }
    m_page.Advance(kLinkMarker.size());
    m_sectorName.clear();
    m_sectorPath.clear();
    using ECopy = CDirectoryPage::ECopy;
    if (m_page.CopyUntil('>', Sql::kSectorUrlCapacity, false, CDirectoryPage::kNoLimit, m_sectorPath) !=
        ECopy::Stopped) {
        return;
    }
    if (!m_page.SkipTo(kNameMarker)) {
        return;
    }
    m_page.Advance(kNameMarker.size() + 1);
    if (m_page.CopyUntil('<', Sql::kSectorCapacity, true, CDirectoryPage::kNoLimit, m_sectorName) != ECopy::Stopped) {
        return;
    }
    m_record = CFieldString::Join({m_sectorName, m_sectorPath});
    m_records.Insert(new CFieldString(m_record), true);
}

void CSectorDirJob::Save()
{
    CDatabase& db = m_context.db;
    db.Execute(Sql::kSectorsDeleteAll);
    CDbTransaction transaction(db.On(Sql::kSectorInsert));
    int count = 0;
    for (CRecordTreeIterator it(m_records); it.IsValid(); it.Next()) {
        const CFieldString& record = *it.Get();
        if (db.Execute(Sql::kSectorInsert, {record.GetField(0).Text(), record.GetField(1).Text()})) {
            ++count;
        }
    }
    m_context.status.SetStatusText(std::to_string(count) + " Sectors Found");
}

void CSectorDirJob::FailRequest()
{
    m_context.prompter.Message(CDirectoryPage::kServerNotAvailable, EPromptIcon::Information);
    // Finished in this same step: a failed fetch may already have cleared the job code, and then this job
    // would not be stepped again.
    Finish();
}

void CSectorDirJob::Finish()
{
    m_page.Release();
    m_state = 0;
    m_context.jobs.SetJobCode(kJobNone);
}
