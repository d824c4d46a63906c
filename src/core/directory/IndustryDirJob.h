#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Job.h"
#include "directory/DirectoryPage.h"
#include "directory/FieldString.h"

struct CJobContext;
class CRecordTree;

// Visits the page of every sector in MarketGuideSectors and replaces MarketGuideIndustries with the
// industries listed there.
class CIndustryDirJob : public CDirectoryJob
{
public:
    static constexpr std::size_t kPageCapacity = 100000;

    CIndustryDirJob(CJobContext& context, CRecordTree& records);

    bool Start() override;
    void Step() override;
    int State() const override { return m_state; }
    bool WaitingForTransfer() const override { return m_page.WaitingForTransfer(); }

private:
    void NextSector();
    void ScanPosition();
    void Save();
    void FailRequest();
    void Finish();

    CJobContext& m_context;
    CRecordTree& m_records;
    CDirectoryPage m_page;
    int m_state = 0;
    std::uint64_t m_generation = 0; // of the record set when this run emptied it
    // The sector rows, read at the start of the run.
    std::vector<std::vector<std::string>> m_sectorRows;
    std::size_t m_nextRow = 0;
    std::string m_sectorName;
    std::string m_sectorPath;
    std::string m_industryName;
    std::string m_industryPath;
    CFieldString m_record;
};
