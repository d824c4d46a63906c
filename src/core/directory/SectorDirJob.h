#pragma once

#include <cstdint>
#include <string>

#include "app/Job.h"
#include "directory/DirectoryPage.h"
#include "directory/FieldString.h"

struct CJobContext;
class CRecordTree;

// Reads the sector index page of the directory host and replaces MarketGuideSectors with its sectors.
class CSectorDirJob : public CDirectoryJob
{
public:
    static constexpr std::size_t kPageCapacity = 1000000;

    CSectorDirJob(CJobContext& context, CRecordTree& records);

    bool Start() override;
    void Step() override;
    int State() const override { return m_state; }
    bool WaitingForTransfer() const override { return m_page.WaitingForTransfer(); }

private:
    void ScanPosition();
    void Save();
    void FailRequest();
    void Finish();

    CJobContext& m_context;
    CRecordTree& m_records;
    CDirectoryPage m_page;
    int m_state = 0;
    std::uint64_t m_generation = 0; // of the record set when this run emptied it
    CFieldString m_record;
    std::string m_sectorName;
    std::string m_sectorPath;
};
