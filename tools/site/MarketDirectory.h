#pragma once

#include "SiteTypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The site's market directory: nine sectors, their industries and companies, made from a seed.
// Industries are listed sector by sector in name order, companies industry by industry in name order.
class CMarketDirectory
{
public:
    static constexpr int MinSecurities = 9;
    static constexpr int MaxSecurities = 200000;
    // Keeps each sector's industry page well inside the 100,000 bytes the industry job reads.
    static constexpr int MaxIndustriesPerSector = 60;

    CMarketDirectory(std::uint64_t seed, int securities);

    const std::vector<CSiteSector>& Sectors() const { return m_sectors; }
    const std::vector<CSiteIndustry>& Industries() const { return m_industries; }
    const std::vector<CSiteCompany>& Companies() const { return m_companies; }

    const CSiteSector* FindSectorByLink(const std::string& link) const;
    const CSiteIndustry* FindIndustryByLink(const std::string& link) const;
    // Any letter case.
    const CSiteCompany* FindCompany(const std::string& symbol) const;

    std::vector<const CSiteIndustry*> IndustriesOf(const std::string& sector) const;
    std::vector<const CSiteCompany*> CompaniesOf(const std::string& sector, const std::string& industry) const;

    // The company name without its legal suffix, as headlines call it ("Harlan Steel" for "Harlan Steel Corp.").
    static std::string ShortName(const std::string& name);

private:
    std::vector<CSiteSector> m_sectors;
    std::vector<CSiteIndustry> m_industries;
    std::vector<CSiteCompany> m_companies;
    std::unordered_map<std::string, std::size_t> m_bySymbol;
    std::unordered_map<std::string, std::size_t> m_industryByLink;
    // Per industry index: first company index and count (companies are grouped by industry).
    std::vector<std::pair<std::size_t, std::size_t>> m_companyRange;
};
