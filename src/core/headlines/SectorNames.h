#pragma once

#include <string>

// The sector names in the order the button bar and the Notification dialog list them. The last one is not
// a market sector: it selects the user's Custom table.
inline constexpr int kSectorCount = 10;
inline constexpr const char* kSectorNames[kSectorCount] = {
    "Basic Materials",  "Conglomerates", "Consumer Goods", "Financial", "Healthcare",
    "Industrial Goods", "Services",      "Technology",     "Utilities", "Custom",
};
inline constexpr const char* kDefaultSector = "Technology";
inline constexpr const char* kCustomSector = "Custom";

// "Custom" in any letter case.
bool IsCustomSector(const std::string& sector);
