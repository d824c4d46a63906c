#pragma once

#include <string>
#include <vector>

#include "core/directory/DirectoryScanJob.h"

// A directory run that visits the page of every row of a table, the rows read at its start. State 1 sets the
// run up, 2 connects and 3 takes the next row, or goes to the save after the last one; the end of a page, or
// a page without its start marker, leads back to 3.
class CWalkingDirJob : public CDirectoryScanJob
{
protected:
    using CRows = std::vector<std::vector<std::string>>;

    // pathColumn: the index, within a row read, of the text that names the row's page.
    CWalkingDirJob(CJobContext& context, CRecordTree& records, std::size_t pageCapacity, const CDirectoryScan& scan,
                   std::size_t pathColumn);

    virtual CRows ReadRows() = 0;
    // The row whose page is being scanned.
    const std::vector<std::string>& Row() const { return m_row; }

    void Finish() override;

private:
    static constexpr int kConnect = 2;
    static constexpr int kNextRow = 3;

    void SetUpStep() override;
    std::string PagePath() const override { return m_row[m_pathColumn]; }
    void NextRow();

    const std::size_t m_pathColumn;
    CRows m_rows;
    std::size_t m_nextRow = 0;
    std::vector<std::string> m_row;
};
