#pragma once

#include <cstddef>
#include <string>

#include "core/directory/WalkingDirJob.h"

// Visits the page of every industry in MarketGuideIndustries and replaces MarketGuide with the companies
// and symbols listed there.
class CSecurityDirJob final : public CWalkingDirJob
{
public:
    static constexpr std::size_t kPageCapacity = 1000000;
    // How far the scan looks for the end of a company name, a tag or a symbol before it skips the entry.
    static constexpr std::size_t kLimit = 501;

    CSecurityDirJob(CJobContext& context, CRecordTree& records);

private:
    CRows ReadRows() override;
    void ReadEntry() override;
    bool Save() override;

    std::string m_companyName;
    std::string m_symbol;
};
