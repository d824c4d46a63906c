/*
 * Compares a name with kCustomSector character by character, folding only A to Z by hand, so the
 * result does not depend on the locale.
 */
#include "core/headlines/SectorNames.h"

#include <cstring>

bool IsCustomSector(const std::string& sector)
{
    const std::size_t length = std::strlen(kCustomSector);
    // The loop below indexes both texts, so their lengths must agree first.
    if (sector.size() != length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        char a = sector[i];
        char b = kCustomSector[i];
        if (a >= 'A' && a <= 'Z') {
            a = static_cast<char>(a - 'A' + 'a');
        }
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != b) {
            return false;
        }
    }
    return true;
}
