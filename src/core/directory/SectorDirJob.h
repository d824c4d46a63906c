#pragma once

#include <cstddef>
#include <string>

#include "core/directory/DirectoryScanJob.h"

// Reads the sector index page of the directory host and replaces MarketGuideSectors with its sectors.
class CSectorDirJob final : public CDirectoryScanJob
{
public:
    static constexpr std::size_t kPageCapacity = 1000000;

    CSectorDirJob(CJobContext& context, CRecordTree& records);

private:
    void SetUpStep() override;
    std::string PagePath() const override { return "sectors.html"; }
    void ReadEntry() override;

    std::string m_sectorName;
    std::string m_sectorPath;
};
