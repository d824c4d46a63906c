#include "core/directory/IndustryDirJob.h"

#include "core/app/JobContext.h"

namespace {
constexpr CDirectoryScan kScan{
    "Gathering Industries",
    " Industries Found",
    "<b>Industries<",   // start
    "ffffee><a\nhref=", // entry: one line feed, and nothing else, between "<a" and "href="
    Sql::kIndustriesDeleteAll,
    Sql::kIndustryInsert,
    3, // sector, name, path
};
// In a row read: sector name, page path.
constexpr std::size_t kPathColumn = 1;
} // namespace

CIndustryDirJob::CIndustryDirJob(CJobContext& context, CRecordTree& records)
    : CWalkingDirJob(context, records, kPageCapacity, kScan, kPathColumn)
{
}

CWalkingDirJob::CRows CIndustryDirJob::ReadRows()
{
    return m_context.db.ReadRows(Sql::kSectorsForIndustryJob, {}, {1, 2},
                                 {Sql::kSectorCapacity, Sql::kSectorUrlCapacity});
}

void CIndustryDirJob::ReadEntry()
{
    if (ReadLinkEntry(Sql::kIndustryUrlCapacity, Sql::kIndustryCapacity, m_industryPath, m_industryName)) {
        Gather(CFieldString::Join({Row()[0], m_industryName, m_industryPath}));
    }
}
