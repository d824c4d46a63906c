#pragma once

#include <cstddef>
#include <string>

#include "core/directory/WalkingDirJob.h"

// Visits the page of every sector in MarketGuideSectors and replaces MarketGuideIndustries with the
// industries listed there.
class CIndustryDirJob final : public CWalkingDirJob
{
public:
    static constexpr std::size_t kPageCapacity = 100000;

    CIndustryDirJob(CJobContext& context, CRecordTree& records);

private:
    CRows ReadRows() override;
    void ReadEntry() override;

    std::string m_industryName;
    std::string m_industryPath;
};
