#pragma once

#include <string>
#include <vector>

class IProfile;

// What the News Source list does to the headlines of the providers it names. A provider is named when its
// text contains a listed source text, compared with case.
enum class ESourceUse
{
    Reference = 0, // the list is kept for reference only: every headline is shown and alerted
    Only = 1,      // only the named providers' headlines are shown and alerted
    Muted = 2,     // the named providers' headlines are stored but neither shown nor alerted
};

// The profile value the News Source dialog writes: section "NewsSource", value "Use".
ESourceUse ReadSourceUse(IProfile& profile);
void WriteSourceUse(IProfile& profile, ESourceUse use);

class CSourceFilter final
{
public:
    CSourceFilter() = default;
    CSourceFilter(ESourceUse use, std::vector<std::string> sources) : m_use(use), m_sources(std::move(sources)) {}

    // Whether a headline of this provider is shown in the lists and alerted.
    bool Shows(const std::string& provider) const;

private:
    ESourceUse m_use = ESourceUse::Reference;
    std::vector<std::string> m_sources;
};
