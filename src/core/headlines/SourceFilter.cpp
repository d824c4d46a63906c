#include "core/headlines/SourceFilter.h"

#include "core/ports/IProfile.h"

ESourceUse ReadSourceUse(IProfile& profile)
{
    const int value = profile.GetInt("NewsSource", "Use", 0);
    // An unknown value keeps every headline: nothing is hidden by a setting the program does not know.
    return value == 1 ? ESourceUse::Only : value == 2 ? ESourceUse::Muted : ESourceUse::Reference;
}

void WriteSourceUse(IProfile& profile, ESourceUse use)
{
    profile.SetInt("NewsSource", "Use", static_cast<int>(use));
}

bool CSourceFilter::Shows(const std::string& provider) const
{
    if (m_use == ESourceUse::Reference) {
        return true;
    }
    bool named = false;
    for (const std::string& source : m_sources) {
        if (provider.find(source) != std::string::npos) {
            named = true;
            break;
        }
    }
    return m_use == ESourceUse::Only ? named : !named;
}
