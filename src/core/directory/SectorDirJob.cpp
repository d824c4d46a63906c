#include "core/directory/SectorDirJob.h"

#include "core/app/JobContext.h"

namespace {
constexpr CDirectoryScan kScan{
    "Gathering Sectors",
    " Sectors Found",
    "Cash Flow (mrq)", // start
    "href=",           // entry
    Sql::kSectorsDeleteAll,
    Sql::kSectorInsert,
    2, // name, path
};
} // namespace

// Without its start marker the page is no sector index: the run ends and the table keeps its rows.
CSectorDirJob::CSectorDirJob(CJobContext& context, CRecordTree& records)
    : CDirectoryScanJob(context, records, kPageCapacity, kScan, kSave, kFinish)
{
}

void CSectorDirJob::SetUpStep()
{
    switch (State()) {
    case 1:
        BeginRun();
        SetState(2);
        break;
    case 2:
        m_page.AllocateBuffer();
        m_page.CreateSession();
        SetState(3);
        break;
    case 3:
        // A host that cannot be used makes the fetch fail, which is reported there.
        m_page.Connect();
        SetState(kRequest);
        break;
    default:
        break;
    }
}

void CSectorDirJob::ReadEntry()
{
    if (ReadLinkEntry(Sql::kSectorUrlCapacity, Sql::kSectorCapacity, m_sectorPath, m_sectorName)) {
        Gather(CFieldString::Join({m_sectorName, m_sectorPath}));
    }
}
