#include "core/directory/SecurityDirJob.h"

#include "core/app/JobContext.h"

namespace {
// The end of a link's opening tag.
constexpr std::string_view kTagEnd = "\">";
constexpr std::string_view kRowEnd = "</tr>";
constexpr CDirectoryScan kScan{
    "Gathering Securities",
    " Securities Found",
    "<b>Companies", // start
    kTagEnd,        // entry
    Sql::kSecuritiesDeleteAll,
    Sql::kSecurityInsert,
    4, // sector, industry, company, symbol
};
// In a row read: sector name, industry name, page path.
constexpr std::size_t kPathColumn = 2;
} // namespace

CSecurityDirJob::CSecurityDirJob(CJobContext& context, CRecordTree& records)
    : CWalkingDirJob(context, records, kPageCapacity, kScan, kPathColumn)
{
}

CWalkingDirJob::CRows CSecurityDirJob::ReadRows()
{
    return m_context.db.ReadRows(Sql::kIndustriesForSecurityJob, {}, {1, 2, 3},
                                 {Sql::kSectorCapacity, Sql::kIndustryCapacity, Sql::kIndustryUrlCapacity});
}

void CSecurityDirJob::ReadEntry()
{
    using ECopy = CDirectoryPage::ECopy;
    // An entry whose name, tag or symbol runs past the limit is skipped whole: the scan goes on after its row,
    // so the rest of it (the symbol's tag, the symbol) is never taken for the next entry.
    if (m_page.CopyUntil('<', Sql::kNameCapacity, true, kLimit, m_companyName) != ECopy::Stopped ||
        !m_page.SkipPastWithin(kTagEnd, kLimit + 1) ||
        m_page.CopyUntil('<', Sql::kSymbolCapacity, false, kLimit, m_symbol) != ECopy::Stopped) {
        m_page.SkipTo(kRowEnd);
        return;
    }
    SeparatorFree(m_companyName);
    m_context.status.SetPaneText(1, m_symbol);
    Gather(CFieldString::Join({Row()[0], Row()[1], m_companyName, m_symbol}));
}

bool CSecurityDirJob::Save()
{
    CWaitCursorScope waitCursor(m_context.waitCursor);
    return CWalkingDirJob::Save();
}
