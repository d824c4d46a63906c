#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Job.h"
#include "directory/DirectoryPage.h"
#include "directory/FieldString.h"

struct CJobContext;
class CRecordTree;

// Visits the page of every industry in MarketGuideIndustries and replaces MarketGuide with the companies
// and symbols listed there.
class CSecurityDirJob : public CDirectoryJob
{
public:
    static constexpr std::size_t kPageCapacity = 1000000;
    // How far the scan looks for the end of a company name, a tag or a symbol before it skips the entry.
    static constexpr std::size_t kLimit = 501;

    CSecurityDirJob(CJobContext& context, CRecordTree& records);

    bool Start() override;
    void Step() override;
    int State() const override { return m_state; }
    bool WaitingForTransfer() const override { return m_page.WaitingForTransfer(); }

private:
    void NextIndustry();
    void ScanPosition();
    void Save();
    void FailRequest();
    void Finish();

    CJobContext& m_context;
    CRecordTree& m_records;
    CDirectoryPage m_page;
    int m_state = 0;
    std::uint64_t m_generation = 0; // of the record set when this run emptied it
    // The industry rows, read at the start of the run.
    std::vector<std::vector<std::string>> m_industryRows;
    std::size_t m_nextRow = 0;
    std::string m_sectorName;
    std::string m_industryName;
    std::string m_industryPath;
    std::string m_companyName;
    std::string m_symbol;
    CFieldString m_record;
};
