/*
 * Builds a made-up stock market from a seed, once, in the constructor, and afterwards only looks
 * things up in it. Sectors and their industries come first, then the companies of each industry
 * with their names and symbols. All random choices come from one generator, so adding, dropping or
 * moving a draw can change whatever is made after it. The lookups rest on shared positions: the
 * maps hold indexes into the vectors, and entry i of the company ranges belongs to industry i.
 * Returned pointers lead into these vectors, which no method changes after construction.
 */
#include "MarketDirectory.h"

#include "SiteRandom.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <unordered_set>

namespace {

// The position in this list ties the tables together: row s of kIndustryNames and of kCompanyNouns
// belongs to sector s, and the sector's link is numbered s + 1, so "Financial" at position 3 gets
// "s4.html". A sector added or moved here needs the same change in both tables, or names land
// under the wrong sector.
const std::vector<std::string> kSectorNames = {"Basic Materials", "Conglomerates", "Consumer Goods",
                                               "Financial",       "Healthcare",    "Industrial Goods",
                                               "Services",        "Technology",    "Utilities"};

// Names stay free of '&', '<', '>', '"' and '|': the directory jobs take page text unchanged and
// split their records at '|'.
const std::vector<std::vector<std::string>> kIndustryNames = {
    {"Agricultural Chemicals", "Aluminum", "Chemicals - Major Diversified", "Copper", "Gold", "Independent Oil and Gas",
     "Industrial Metals and Minerals", "Major Integrated Oil and Gas", "Nonmetallic Mineral Mining",
     "Oil and Gas Drilling and Exploration", "Oil and Gas Equipment and Services", "Oil and Gas Pipelines",
     "Oil and Gas Refining and Marketing", "Silver", "Specialty Chemicals", "Steel and Iron", "Synthetics"},
    {"Conglomerates", "Diversified Holdings", "Industrial Conglomerates", "Consumer Conglomerates",
     "Multi-Sector Holdings", "Trading Companies"},
    {"Appliances",
     "Auto Manufacturers - Major",
     "Auto Parts",
     "Beverages - Brewers",
     "Beverages - Soft Drinks",
     "Beverages - Wineries and Distillers",
     "Cigarettes",
     "Cleaning Products",
     "Confectioners",
     "Dairy Products",
     "Electronic Equipment",
     "Farm Products",
     "Food - Major Diversified",
     "Home Furnishings and Fixtures",
     "Housewares and Accessories",
     "Meat Products",
     "Personal Products",
     "Photographic Equipment and Supplies",
     "Processed and Packaged Goods",
     "Recreational Goods, Other",
     "Recreational Vehicles",
     "Rubber and Plastics",
     "Sporting Goods",
     "Textile - Apparel Clothing",
     "Textile - Apparel Footwear and Accessories",
     "Tobacco Products, Other",
     "Toys and Games",
     "Trucks and Other Vehicles"},
    {"Accident and Health Insurance",
     "Asset Management",
     "Closed-End Fund - Equity",
     "Credit Services",
     "Diversified Investments",
     "Foreign Money Center Banks",
     "Foreign Regional Banks",
     "Insurance Brokers",
     "Investment Brokerage - National",
     "Investment Brokerage - Regional",
     "Life Insurance",
     "Money Center Banks",
     "Mortgage Investment",
     "Property and Casualty Insurance",
     "Property Management",
     "REIT - Diversified",
     "REIT - Healthcare Facilities",
     "REIT - Hotel/Motel",
     "REIT - Industrial",
     "REIT - Office",
     "REIT - Residential",
     "REIT - Retail",
     "Real Estate Development",
     "Regional - Mid-Atlantic Banks",
     "Regional - Midwest Banks",
     "Regional - Northeast Banks",
     "Regional - Pacific Banks",
     "Regional - Southeast Banks",
     "Regional - Southwest Banks",
     "Savings and Loans",
     "Surety and Title Insurance"},
    {"Biotechnology", "Diagnostic Substances", "Drug Delivery", "Drug Manufacturers - Major",
     "Drug Manufacturers - Other", "Drug Related Products", "Drugs - Generic", "Health Care Plans", "Home Health Care",
     "Hospitals", "Long-Term Care Facilities", "Medical Appliances and Equipment", "Medical Instruments and Supplies",
     "Medical Laboratories and Research", "Medical Practitioners", "Specialized Health Services"},
    {"Aerospace/Defense - Major Diversified", "Aerospace/Defense Products and Services", "Cement",
     "Diversified Machinery", "Farm and Construction Machinery", "General Building Materials", "General Contractors",
     "Heavy Construction", "Industrial Electrical Equipment", "Industrial Equipment and Components",
     "Lumber, Wood Production", "Machine Tools and Accessories", "Manufactured Housing", "Metal Fabrication",
     "Pollution and Treatment Controls", "Residential Construction", "Small Tools and Accessories",
     "Textile Industrial", "Waste Management"},
    {"Advertising Agencies",
     "Air Delivery and Freight Services",
     "Air Services, Other",
     "Apparel Stores",
     "Auto Dealerships",
     "Auto Parts Stores",
     "Broadcasting - Radio",
     "Broadcasting - TV",
     "Business Services",
     "CATV Systems",
     "Catalog and Mail Order Houses",
     "Computers Wholesale",
     "Consumer Services",
     "Department Stores",
     "Discount, Variety Stores",
     "Drug Stores",
     "Drugs Wholesale",
     "Education and Training Services",
     "Electronics Stores",
     "Entertainment - Diversified",
     "Food Wholesale",
     "Gaming Activities",
     "General Entertainment",
     "Grocery Stores",
     "Home Furnishing Stores",
     "Home Improvement Stores",
     "Industrial Equipment Wholesale",
     "Jewelry Stores",
     "Lodging",
     "Major Airlines",
     "Management Services",
     "Marketing Services",
     "Medical Equipment Wholesale",
     "Movie Production, Theaters",
     "Music and Video Stores",
     "Personal Services",
     "Publishing - Books",
     "Publishing - Newspapers",
     "Publishing - Periodicals",
     "Railroads",
     "Regional Airlines",
     "Rental and Leasing Services",
     "Research Services",
     "Resorts and Casinos",
     "Restaurants",
     "Security and Protection Services",
     "Shipping",
     "Specialty Eateries",
     "Specialty Retail, Other",
     "Sporting Activities",
     "Sporting Goods Stores",
     "Staffing and Outsourcing Services",
     "Technical Services",
     "Toy and Hobby Stores",
     "Trucking",
     "Wholesale, Other"},
    {"Application Software",
     "Business Software and Services",
     "Communication Equipment",
     "Computer Based Systems",
     "Computer Peripherals",
     "Data Storage Devices",
     "Diversified Communication Services",
     "Diversified Computer Systems",
     "Diversified Electronics",
     "Healthcare Information Services",
     "Information and Delivery Services",
     "Information Technology Services",
     "Internet Information Providers",
     "Internet Service Providers",
     "Internet Software and Services",
     "Long Distance Carriers",
     "Multimedia and Graphics Software",
     "Networking and Communication Devices",
     "Personal Computers",
     "Printed Circuit Boards",
     "Processing Systems and Products",
     "Scientific and Technical Instruments",
     "Security Software and Services",
     "Semiconductor - Broad Line",
     "Semiconductor - Integrated Circuits",
     "Semiconductor - Specialized",
     "Semiconductor Equipment and Materials",
     "Semiconductor - Memory Chips",
     "Technical and System Software",
     "Telecom Services - Domestic",
     "Telecom Services - Foreign",
     "Wireless Communications"},
    {"Diversified Utilities", "Electric Utilities", "Foreign Utilities", "Gas Utilities", "Water Utilities"}};

// Stretches a short industry list. Once a sector has used up its plain names, the constructor goes
// through them again with the first qualifier, then with the second, and so on.
const std::vector<std::string> kIndustryQualifiers = {
    "Regional",  "International",   "Specialty", "Diversified", "Emerging Markets", "Small Cap", "Mid Cap",
    "Northeast", "Southeast",       "Midwest",   "Pacific",     "Europe",           "Asia",      "Latin America",
    "Canada",    "Mountain States", "Other"};

const std::vector<std::vector<std::string>> kCompanyNouns = {
    {"Mining", "Metals", "Chemical", "Petroleum", "Resources", "Minerals", "Steel", "Energy", "Gold", "Oil",
     "Materials", "Exploration"},
    {"Industries", "Holdings", "Enterprises", "Partners", "Capital", "Group", "Diversified"},
    {"Foods", "Brands", "Apparel", "Motors", "Beverage", "Products", "Home", "Toys", "Footwear", "Tobacco",
     "Housewares", "Dairy"},
    {"Bancorp", "Financial", "Capital", "Insurance", "Trust", "Savings", "Realty", "Securities", "Investors", "Bank",
     "Mortgage", "Assurance"},
    {"Pharmaceuticals", "Medical", "Health", "Biosciences", "Therapeutics", "Diagnostics", "Labs", "Genomics",
     "Surgical", "Biotech", "Care"},
    {"Machinery", "Aerospace", "Construction", "Tool", "Engineering", "Building Products", "Manufacturing", "Controls",
     "Electric", "Defense", "Equipment"},
    {"Airlines", "Stores", "Restaurants", "Media", "Broadcasting", "Logistics", "Entertainment", "Services", "Freight",
     "Hotels", "Publishing", "Rail"},
    {"Systems", "Software", "Networks", "Technologies", "Semiconductor", "Microdevices", "Data", "Computing",
     "Communications", "Electronics", "Telecom", "Wireless"},
    {"Power", "Electric", "Gas", "Water", "Energy", "Utilities", "Light", "Power and Light"}};

const std::vector<std::string> kSurnames = {
    "Harlan",   "Whitmore",  "Kessler",    "Drummond",  "Ashford",    "Caldwell",  "Brennan",   "O'Brien",
    "O'Neil",   "D'Amato",   "McAllister", "Fairbanks", "Holloway",   "Pritchard", "Lindqvist", "Marlowe",
    "Sutton",   "Vance",     "Thornton",   "Garrison",  "Halvorsen",  "Prescott",  "Delgado",   "Okafor",
    "Nakamura", "Brandt",    "Castellan",  "Redfield",  "Winslow",    "Hargrove",  "Becker",    "Morrow",
    "Langley",  "Radcliffe", "Sinclair",   "Tanaka",    "Ferreira",   "Kowalski",  "Abernathy", "Calloway",
    "Dunmore",  "Everett",   "Gallagher",  "Ingram",    "Jansen",     "Kimball",   "Lockhart",  "Merriweather",
    "Norcross", "Oakley",    "Pemberton",  "Quinlan",   "Rutherford", "Stanton",   "Talbot",    "Underwood",
    "Vaughn",   "Wexford",   "Yardley",    "Zimmer",    "Beaumont",   "Corwin",    "Dalton",    "Ellison",
    "Fontaine", "Griswold",  "Hawthorne",  "Iverson",   "Jessup",     "Keller",    "Lowell",    "Mercer"};

const std::vector<std::string> kPlaces = {
    "Pacific",      "Atlantic",  "Northern",    "Southern",    "Western",     "Great Lakes", "Gulf Coast", "Summit",
    "Cascade",      "Mesa",      "Prairie",     "Blue Ridge",  "Sierra",      "Bayside",     "Keystone",   "Granite",
    "Lone Star",    "Heartland", "Coastal",     "Meridian",    "Continental", "Pioneer",     "Liberty",    "Evergreen",
    "Silver Creek", "Red River", "Iron Range",  "Harbor",      "Tri-State",   "Midland",     "Allegheny",  "Chesapeake",
    "Ozark",        "Tidewater", "High Plains", "Golden Gate", "Bluegrass",   "Redwood",     "Hudson",     "Potomac"};

// Start, optional middle and end combine to words such as "Verigen" or "Vergen", up to 24 x 13 x
// 21 = 6,552 of them, where 13 counts the twelve middles and none.
const std::vector<std::string> kSyllableStart = {"Ver",  "Zen", "Quan", "Ax",  "Cor", "Nov", "Lum", "Tri",
                                                 "Gen",  "Syn", "Vel",  "Ori", "Pra", "Ter", "Cal", "Mag",
                                                 "Omni", "Pax", "Ryn",  "Sol", "Kin", "Bel", "Dex", "Hal"};
const std::vector<std::string> kSyllableMiddle = {"i", "a", "o", "e", "u", "an", "el", "on", "ar", "ex", "is", "ur"};
const std::vector<std::string> kSyllableEnd = {"tronix", "gen",  "tech", "ra",   "lis",    "vant", "dyne",
                                               "tiva",   "ceon", "mark", "nova", "quest",  "sys",  "lytics",
                                               "path",   "wave", "core", "link", "sphere", "vex",  "tura"};

// MakeCompanyName appends one of these and ShortName looks for them at the end of a name. The
// literal "Inc." that MakeCompanyName falls back on must stay in the list too, or ShortName would
// leave it standing.
const std::vector<std::string> kSuffixes = {"Inc.", "Corp.", "Co.",  "Ltd.", "Group",        "Holdings Inc.",
                                            "plc",  "L.P.",  "N.V.", "S.A.", "Incorporated", "Corporation"};

std::string Invented(CSiteRandom& rnd)
{
    std::string word = rnd.Pick(kSyllableStart);
    if (rnd.Chance(50))
        word += rnd.Pick(kSyllableMiddle);
    word += rnd.Pick(kSyllableEnd);
    return word;
}

// The noun and suffix are drawn before the kind of name is known, so both draws happen even for
// names without a noun, such as "Harlan and Vance Ltd.".
std::string MakeCompanyName(CSiteRandom& rnd, std::size_t sector)
{
    const auto& nouns = kCompanyNouns[sector];
    std::string noun = rnd.Pick(nouns);
    std::string suffix = rnd.Pick(kSuffixes);
    // Avoids a doubled word at the end. With the noun "Holdings" and the suffix "Holdings Inc.",
    // the suffix starts with the noun's last word and becomes "Inc.", so the name doesn't end in
    // "Holdings Holdings Inc.".
    const auto lastSpace = noun.rfind(' ');
    const std::string nounTail = lastSpace == std::string::npos ? noun : noun.substr(lastSpace + 1);
    if (suffix.compare(0, nounTail.size(), nounTail) == 0)
        suffix = "Inc.";

    // The limits are running totals: 33 of 100 rolls give a surname and noun, 20 a place and noun,
    // 20 an invented word alone, 12 an invented word and noun, 8 two surnames, and 7 a possessive
    // such as "Mercer's Steel".
    const int kind = rnd.Range(1, 100);
    std::string name;
    if (kind <= 33)
        name = rnd.Pick(kSurnames) + " " + noun;
    else if (kind <= 53)
        name = rnd.Pick(kPlaces) + " " + noun;
    else if (kind <= 73)
        name = Invented(rnd);
    else if (kind <= 85)
        name = Invented(rnd) + " " + noun;
    else if (kind <= 93)
        name = rnd.Pick(kSurnames) + " and " + rnd.Pick(kSurnames);
    else
        name = rnd.Pick(kSurnames) + "'s " + noun;
    name += " " + suffix;
    if (name.size() > 63)
        name.resize(63);
    return name;
}

// Drops apostrophes, spaces and dots, so "O'Neil Gold" becomes "ONEILGOLD". The characters are
// taken as unsigned because isalpha and toupper are undefined for negative values.
std::string Letters(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (std::isalpha(c))
            out += static_cast<char>(std::toupper(c));
    return out;
}

// The space added to the text closes the last word, which would be lost without it. "AND" and
// words without letters are left out, so no entry is empty and MakeSymbol may read its first
// letter: "Harlan and Vance" gives HARLAN and VANCE.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ') {
            const std::string letters = Letters(word);
            if (!letters.empty() && letters != "AND")
                words.push_back(letters);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// Tries ever looser ways to find a free symbol: initials filled up from the last word, the start
// of the name, letters picked through the name, and at last random letters. The result has one to
// five capital letters and is added to taken, so the same set must be passed for the whole
// directory.
std::string MakeSymbol(CSiteRandom& rnd, const std::string& shortName, std::unordered_set<std::string>& taken)
{
    const int roll = rnd.Range(1, 100);
    // A roll of 1 asks for one letter, 2 to 7 for two, 8 to 47 for three, 48 to 90 for four and
    // the rest for five. Later steps may return another length.
    const int wanted = roll <= 1 ? 1 : roll <= 7 ? 2 : roll <= 47 ? 3 : roll <= 90 ? 4 : 5;
    const auto words = Words(shortName);
    const std::string letters = Letters(shortName);
    auto tryTake = [&](const std::string& candidate) {
        if (candidate.empty() || candidate.size() > 5 || taken.count(candidate))
            return false;
        taken.insert(candidate);
        return true;
    };

    if (!letters.empty()) {
        std::string initials;
        for (const auto& w : words)
            initials += w[0];
        // For "Harlan Steel" with four letters wanted, the initials HS are filled from STEEL after
        // its first letter, giving HSTE. A last word that is too short leaves a shorter candidate,
        // which is still tried. Asking for two initials also ensures that words isn't empty when
        // its last entry is read.
        if (initials.size() >= 2 && static_cast<int>(initials.size()) <= wanted) {
            std::string candidate = initials;
            const std::string& last = words.back();
            for (std::size_t i = 1; candidate.size() < static_cast<std::size_t>(wanted) && i < last.size(); ++i)
                candidate += last[i];
            if (tryTake(candidate))
                return candidate;
        }
        if (tryTake(letters.substr(0, static_cast<std::size_t>(wanted))))
            return letters.substr(0, static_cast<std::size_t>(wanted));
        // First letter plus letters picked in order from the rest of the name.
        const int length = std::max(3, wanted);
        // Each try skips zero to two letters before the next pick: from VERIGEN with three
        // letters, skipping one and then none gives VRI. A try that runs out of letters comes out
        // short and is dropped.
        for (int attempt = 0; attempt < 12 && letters.size() > 1; ++attempt) {
            std::string candidate(1, letters[0]);
            std::size_t at = 1;
            while (candidate.size() < static_cast<std::size_t>(length) && at < letters.size()) {
                at += static_cast<std::size_t>(rnd.Range(0, 2));
                if (at < letters.size())
                    candidate += letters[at++];
            }
            if (candidate.size() == static_cast<std::size_t>(length) && tryTake(candidate))
                return candidate;
        }
    }
    // This loop ends because four and five letters allow 26^4 + 26^5, about 12.3 million symbols,
    // against at most 200,000 companies.
    for (;;) {
        std::string candidate;
        const int length = rnd.Range(4, 5);
        for (int i = 0; i < length; ++i)
            candidate += static_cast<char>('A' + rnd.Range(0, 25));
        if (tryTake(candidate))
            return candidate;
    }
}

// total split into buckets of at least 1 each (total >= buckets), sizes drawn from random weights.
std::vector<int> Distribute(int total, int buckets, CSiteRandom& rnd)
{
    std::vector<double> weights(static_cast<std::size_t>(buckets));
    double sum = 0;
    for (auto& w : weights) {
        w = rnd.Real(0.4, 1.6);
        sum += w;
    }
    std::vector<int> sizes(static_cast<std::size_t>(buckets), 1);
    // Each bucket already holds 1, so the rest is shared by weight. Rounding down leaves fewer
    // units over than there are buckets. With 10 in 3 buckets and equal weights, 7 are spare, each
    // share is 2, and one unit remains.
    const int spare = total - buckets;
    int given = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int share = static_cast<int>(std::floor(spare * weights[i] / sum));
        sizes[i] += share;
        given += share;
    }
    // Hands out the rounding remainder one by one from a random bucket on, so the first buckets
    // aren't favoured. The start is drawn even if nothing remains. Afterwards the sizes add up to
    // total, which the constructor counts on.
    for (std::size_t i = static_cast<std::size_t>(rnd.Range(0, buckets - 1)); given < spare;
         i = (i + 1) % sizes.size()) {
        ++sizes[i];
        ++given;
    }
    return sizes;
}

std::string Upper(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Out-of-range counts are clamped, so 0 or a negative number still gives the smallest directory,
// with one company in each sector.
CMarketDirectory::CMarketDirectory(std::uint64_t seed, int securities)
{
    CSiteRandom rnd(CSiteRandom::Hash(seed, "directory"));
    const int total = std::clamp(securities, MinSecurities, MaxSecurities);
    const int sectorCount = static_cast<int>(kSectorNames.size());

    // A few hundred securities give three or four industries per sector; many thousands give dozens.
    const double perIndustry = std::clamp(std::sqrt(static_cast<double>(total)) / 2.0, 4.0, 40.0);
    // The limits give each sector at least one industry and leave at least one company for each
    // industry, as Distribute requires. For 400 securities the target is 20 / 2 = 10 per industry,
    // so 40 industries; for 200,000 it is 40, and the resulting 5,000 is cut to 9 x 60 = 540.
    const int industryTotal = std::min({std::max(sectorCount, static_cast<int>(std::lround(total / perIndustry))),
                                        sectorCount * MaxIndustriesPerSector, total});

    std::vector<int> perSector = Distribute(industryTotal, sectorCount, rnd);
    // Move any excess over the per-sector limit to sectors below it.
    for (std::size_t i = 0; i < perSector.size(); ++i) {
        // The total is at most 60 per sector, so a sector above the limit means another lies below
        // it. The smallest is looked up again for each unit moved, so it can't be pushed over the
        // limit itself.
        while (perSector[i] > MaxIndustriesPerSector) {
            const auto smallest = std::min_element(perSector.begin(), perSector.end()) - perSector.begin();
            --perSector[i];
            ++perSector[static_cast<std::size_t>(smallest)];
        }
    }

    std::set<std::string> industryNames;
    for (std::size_t s = 0; s < kSectorNames.size(); ++s) {
        const std::string link = "s" + std::to_string(s + 1) + ".html";
        m_sectors.push_back({kSectorNames[s], link, "/p/" + link});

        // Shuffles a copy of the sector's names, so a sector with few industries gets a random
        // selection and not the first names in the table.
        std::vector<std::string> pool = kIndustryNames[s];
        for (std::size_t i = pool.size(); i > 1; --i)
            std::swap(pool[i - 1], pool[rnd.Next() % i]);
        std::vector<std::string> chosen;
        // j counts candidates, not accepted names, so a name already used in any sector is skipped
        // and the next one tried. For a pool of 5, j = 7 takes name 2 with qualifier 7 / 5 - 1 =
        // 0. From j = 5 x 18 = 90 on, the 17 qualifiers are used up and j itself is appended.
        for (std::size_t j = 0; static_cast<int>(chosen.size()) < perSector[s]; ++j) {
            std::string name = pool[j % pool.size()];
            if (j >= pool.size())
                name += " - " + kIndustryQualifiers[(j / pool.size() - 1) % kIndustryQualifiers.size()];
            if (j >= pool.size() * (kIndustryQualifiers.size() + 1))
                name += " " + std::to_string(j);
            if (name.size() > 63)
                name.resize(63);
            if (industryNames.insert(name).second)
                chosen.push_back(name);
        }
        // Sorting comes before the links are numbered, so the numbers follow name order: the
        // second industry of the third sector is "i3_2.html".
        std::sort(chosen.begin(), chosen.end());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            const std::string ilink = "i" + std::to_string(s + 1) + "_" + std::to_string(k + 1) + ".html";
            m_industryByLink[ilink] = m_industries.size();
            m_industries.push_back({kSectorNames[s], chosen[k], ilink, "/p/" + ilink});
        }
    }

    const std::vector<int> perIndustryCount = Distribute(total, static_cast<int>(m_industries.size()), rnd);
    // Both sets span all industries. m_bySymbol needs this, since a repeated symbol would
    // overwrite the earlier company's entry.
    std::unordered_set<std::string> companyNames;
    std::unordered_set<std::string> symbols;
    for (std::size_t i = 0; i < m_industries.size(); ++i) {
        const auto& industry = m_industries[i];
        const std::size_t sector = static_cast<std::size_t>(
            std::find(kSectorNames.begin(), kSectorNames.end(), industry.sector) - kSectorNames.begin());
        std::vector<CSiteCompany> group;
        for (int c = 0; c < perIndustryCount[i]; ++c) {
            std::string name;
            // Repeats until the name is new. After 31 failures (attempt 0 to 30) two invented
            // words and a suffix replace the usual pattern, which opens up to 6,552 x 6,552 x 12,
            // some 515 million, combinations.
            for (int attempt = 0;; ++attempt) {
                name = MakeCompanyName(rnd, sector);
                if (attempt > 30)
                    name = Invented(rnd) + " " + Invented(rnd) + " " + rnd.Pick(kSuffixes);
                if (companyNames.insert(name).second)
                    break;
            }
            group.push_back({industry.sector, industry.name, name, MakeSymbol(rnd, ShortName(name), symbols)});
        }
        // Must come before the companies move to m_companies, because the symbol map stores final
        // positions. Names are unique, so no two compare equal.
        std::sort(group.begin(), group.end(),
                  [](const CSiteCompany& a, const CSiteCompany& b) { return a.name < b.name; });
        // Must run once per industry, in order, and before the group is appended: the current size
        // of m_companies is the group's first index.
        m_companyRange.emplace_back(m_companies.size(), group.size());
        for (auto& company : group) {
            m_bySymbol[company.symbol] = m_companies.size();
            m_companies.push_back(std::move(company));
        }
    }
}

const CSiteSector* CMarketDirectory::FindSectorByLink(const std::string& link) const
{
    for (const auto& sector : m_sectors)
        if (sector.link == link)
            return &sector;
    return nullptr;
}

const CSiteIndustry* CMarketDirectory::FindIndustryByLink(const std::string& link) const
{
    const auto it = m_industryByLink.find(link);
    return it == m_industryByLink.end() ? nullptr : &m_industries[it->second];
}

// MakeSymbol makes capitals only, so raising the request to upper case is enough to match any
// letter case. An unknown symbol gives null.
const CSiteCompany* CMarketDirectory::FindCompany(const std::string& symbol) const
{
    const auto it = m_bySymbol.find(Upper(symbol));
    return it == m_bySymbol.end() ? nullptr : &m_companies[it->second];
}

std::vector<const CSiteIndustry*> CMarketDirectory::IndustriesOf(const std::string& sector) const
{
    std::vector<const CSiteIndustry*> result;
    for (const auto& industry : m_industries)
        if (industry.sector == sector)
            result.push_back(&industry);
    return result;
}

// Both names must match exactly; no match gives an empty list. Companies of one industry lie side
// by side, so a stored range of (40, 3) yields entries 40, 41 and 42.
std::vector<const CSiteCompany*> CMarketDirectory::CompaniesOf(const std::string& sector,
                                                               const std::string& industry) const
{
    std::vector<const CSiteCompany*> result;
    for (std::size_t i = 0; i < m_industries.size(); ++i) {
        if (m_industries[i].sector != sector || m_industries[i].name != industry)
            continue;
        const auto [first, count] = m_companyRange[i];
        for (std::size_t c = first; c < first + count; ++c)
            result.push_back(&m_companies[c]);
    }
    return result;
}

std::string CMarketDirectory::ShortName(const std::string& name)
{
    std::string shortName = name;
    for (const auto& suffix : kSuffixes) {
        const std::string tail = " " + suffix;
        // The length test comes first because the subtraction after it would wrap for a shorter
        // name and compare would throw. Being strict, it also keeps a name from becoming empty.
        if (shortName.size() > tail.size() &&
            shortName.compare(shortName.size() - tail.size(), tail.size(), tail) == 0) {
            shortName.resize(shortName.size() - tail.size());
            // At most one suffix goes: "Harlan Group Inc." becomes "Harlan Group", and without the
            // break the later entry "Group" would be removed as well.
            break;
        }
    }
    return shortName;
}
