#include "directory/IndustryDirJob.h"

#include "app/JobCodes.h"
#include "app/JobContext.h"
#include "directory/RecordTree.h"
#include "storage/TableOps.h"

namespace {
constexpr std::string_view kStartMarker = "<b>Industries<";
constexpr std::string_view kEndMarker = "Yahoo! Inc.";
// One line feed, and nothing else, between "<a" and "href=".
constexpr std::string_view kLinkMarker = "ffffee><a\nhref=";
constexpr std::string_view kNameMarker = "size=-1";
} // namespace

CIndustryDirJob::CIndustryDirJob(CJobContext& context, CRecordTree& records)
    : m_context(context), m_records(records), m_page(context, kPageCapacity)
{
}

bool CIndustryDirJob::Start()
{
    if (m_state != 0) {
        return false;
    }
    m_state = 1;
    return true;
}

void CIndustryDirJob::Step()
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
        m_context.status.SetStatusText("Gathering Industries");
        m_page.AllocateBuffer();
        m_sectorRows = m_context.db.ReadRows(Sql::kSectorsForIndustryJob, {}, {1, 2},
                                             {Sql::kSectorCapacity, Sql::kSectorUrlCapacity});
        m_nextRow = 0;
        m_page.CreateSession();
        m_state = 2;
        break;
    case 2:
        // A host that cannot be used makes the fetch fail, which is reported there.
        m_page.Connect();
        m_state = 3;
        break;
    case 3:
        NextSector();
        break;
    case 4:
        switch (m_page.Fetch(m_page.Server() + "/p/" + m_sectorPath)) {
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
        // A page without the start marker lists no industries.
        m_state = m_page.SeekStart(kStartMarker) ? 6 : 3;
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

void CIndustryDirJob::NextSector()
{
    m_sectorName.clear();
    m_sectorPath.clear();
    if (m_nextRow >= m_sectorRows.size()) {
        m_state = 7;
        return;
    }
    const std::vector<std::string>& row = m_sectorRows[m_nextRow++];
    m_sectorName = row[0];
    m_sectorPath = row[1];
    m_state = 4;
}

void CIndustryDirJob::ScanPosition()
{
    if (m_page.AtEnd()) {
        m_state = 3;
        return;
    }
    const std::size_t p = m_page.Cursor();
    m_page.Advance(1);
    if (m_page.TextAt(p, kEndMarker)) {
        m_state = 3;
        return;
    }
    if (!m_page.TextAt(p + 1, kLinkMarker)) {
        return;
    }
    m_page.Advance(kLinkMarker.size());
    m_industryName.clear();
    m_industryPath.clear();
    using ECopy = CDirectoryPage::ECopy;
    if (m_page.CopyUntil('>', Sql::kIndustryUrlCapacity, false, CDirectoryPage::kNoLimit, m_industryPath) !=
        ECopy::Stopped) {
        return;
    }
    if (!m_page.SkipTo(kNameMarker)) {
        return;
    }
    m_page.Advance(kNameMarker.size() + 1);
    if (m_page.CopyUntil('<', Sql::kIndustryCapacity, true, CDirectoryPage::kNoLimit, m_industryName) !=
        ECopy::Stopped) {
        return;
    }
    m_record = CFieldString::Join({m_sectorName, m_industryName, m_industryPath});
    m_records.Insert(new CFieldString(m_record), true);
}

void CIndustryDirJob::Save()
{
    CDatabase& db = m_context.db;
    db.Execute(Sql::kIndustriesDeleteAll);
    CDbTransaction transaction(db.On(Sql::kIndustryInsert));
    int count = 0;
    for (CRecordTreeIterator it(m_records); it.IsValid(); it.Next()) {
        const CFieldString& record = *it.Get();
        if (AddIndustryRow(db, record.GetField(0).Text(), record.GetField(1).Text(), record.GetField(2).Text())) {
            ++count;
        }
    }
    m_context.status.SetStatusText(std::to_string(count) + " Industries Found");
}

void CIndustryDirJob::FailRequest()
{
    m_context.prompter.Message(CDirectoryPage::kServerNotAvailable, EPromptIcon::Information);
    // Finished in this same step: a failed fetch may already have cleared the job code, and then this job
    // would not be stepped again.
    Finish();
}

void CIndustryDirJob::Finish()
{
    m_page.Release();
    m_sectorRows.clear();
    m_nextRow = 0;
    m_state = 0;
    m_context.jobs.SetJobCode(kJobNone);
}
