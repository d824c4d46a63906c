#include "core/directory/WalkingDirJob.h"

#include "core/app/JobContext.h"

CWalkingDirJob::CWalkingDirJob(CJobContext& context, CRecordTree& records, std::size_t pageCapacity,
                               const CDirectoryScan& scan, std::size_t pathColumn)
    : CDirectoryScanJob(context, records, pageCapacity, scan, kNextRow, kNextRow), m_pathColumn(pathColumn)
{
}

void CWalkingDirJob::SetUpStep()
{
    switch (State()) {
    case 1:
        BeginRun();
        m_page.AllocateBuffer();
        m_rows = ReadRows();
        if (m_context.StorePaused()) {
            break;
        }
        m_nextRow = 0;
        m_page.CreateSession();
        SetState(kConnect);
        break;
    case kConnect:
        // A host that cannot be used makes the fetch fail, which is reported there.
        m_page.Connect();
        SetState(kNextRow);
        break;
    case kNextRow:
        NextRow();
        break;
    default:
        break;
    }
}

void CWalkingDirJob::NextRow()
{
    m_row.clear();
    // An imported directory has rows without a page address: there is nothing to gather for them.
    while (m_nextRow < m_rows.size() && m_rows[m_nextRow][m_pathColumn].empty()) {
        ++m_nextRow;
    }
    if (m_nextRow >= m_rows.size()) {
        SetState(kSave);
        return;
    }
    m_row = m_rows[m_nextRow++];
    SetState(kRequest);
}

void CWalkingDirJob::Finish()
{
    m_rows.clear();
    m_nextRow = 0;
    m_row.clear();
    CDirectoryScanJob::Finish();
}
