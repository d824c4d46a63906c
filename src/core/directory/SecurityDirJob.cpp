#include "directory/SecurityDirJob.h"

#include "app/JobCodes.h"
#include "app/JobContext.h"
#include "directory/RecordTree.h"
#include "storage/TableOps.h"

namespace {
constexpr std::string_view kStartMarker = "<b>Companies";
constexpr std::string_view kEndMarker = "Yahoo! Inc.";
// The end of a link's opening tag.
constexpr std::string_view kTagEnd = "\">";
} // namespace

CSecurityDirJob::CSecurityDirJob(CJobContext& context, CRecordTree& records)
    : m_context(context), m_records(records), m_page(context, kPageCapacity)
{
}

bool CSecurityDirJob::Start()
{
    if (m_state != 0) {
        return false;
    }
    m_state = 1;
    return true;
}

void CSecurityDirJob::Step()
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
        m_context.status.SetStatusText("Gathering Securities");
        m_page.AllocateBuffer();
        m_industryRows =
            m_context.db.ReadRows(Sql::kIndustriesForSecurityJob, {}, {1, 2, 3},
                                  {Sql::kSectorCapacity, Sql::kIndustryCapacity, Sql::kIndustryUrlCapacity});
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
        NextIndustry();
        break;
    case 4:
        switch (m_page.Fetch(m_page.Server() + "/p/" + m_industryPath)) {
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
        // A page without the start marker lists no companies.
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

void CSecurityDirJob::NextIndustry()
{
    m_sectorName.clear();
    m_industryName.clear();
    m_industryPath.clear();
    if (m_nextRow >= m_industryRows.size()) {
        m_state = 7;
        return;
    }
    const std::vector<std::string>& row = m_industryRows[m_nextRow++];
    m_sectorName = row[0];
    m_industryName = row[1];
    m_industryPath = row[2];
    m_state = 4;
}

void CSecurityDirJob::ScanPosition()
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
    if (!m_page.TextAt(p + 1, kTagEnd)) {
        return;
    }
    m_page.Advance(kTagEnd.size());
    m_symbol.clear();
    m_companyName.clear();
    using ECopy = CDirectoryPage::ECopy;
    // An entry whose name, tag or symbol runs past the limit is skipped; the scan goes on from the cursor.
    if (m_page.CopyUntil('<', Sql::kNameCapacity, true, kLimit, m_companyName) != ECopy::Stopped) {
        return;
    }
    if (!m_page.SkipPastWithin(kTagEnd, kLimit + 1)) {
        return;
    }
    if (m_page.CopyUntil('<', Sql::kSymbolCapacity, false, kLimit, m_symbol) != ECopy::Stopped) {
        return;
    }
    m_context.status.SetPaneText(1, m_symbol);
    m_record = CFieldString::Join({m_sectorName, m_industryName, m_companyName, m_symbol});
    m_records.Insert(new CFieldString(m_record), true);
}

void CSecurityDirJob::Save()
{
    CWaitCursorScope waitCursor(m_context.waitCursor);
    CDatabase& db = m_context.db;
    db.Execute(Sql::kSecuritiesDeleteAll);
    CDbTransaction transaction(db.On(Sql::kSecurityInsert));
    int count = 0;
    for (CRecordTreeIterator it(m_records); it.IsValid(); it.Next()) {
        const CFieldString& record = *it.Get();
        if (AddSecurityRow(db, record.GetField(0).Text(), record.GetField(1).Text(), record.GetField(2).Text(),
                           record.GetField(3).Text())) {
            ++count;
        }
    }
    m_context.status.SetStatusText(std::to_string(count) + " Securities Found");
}

void CSecurityDirJob::FailRequest()
{
    m_context.prompter.Message(CDirectoryPage::kServerNotAvailable, EPromptIcon::Information);
    // Finished in this same step: a failed fetch may already have cleared the job code, and then this job
    // would not be stepped again.
    Finish();
}

void CSecurityDirJob::Finish()
{
    m_page.Release();
    m_industryRows.clear();
    m_nextRow = 0;
    m_state = 0;
    m_context.jobs.SetJobCode(kJobNone);
}
