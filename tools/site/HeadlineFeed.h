#pragma once

#include "SiteTypes.h"

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CMarketDirectory;

// The headlines of every symbol. Texts are fixed by seed and symbol; when they are published depends on
// the site's clock: each symbol starts with some older headlines, and one more appears about every
// headlineSeconds (0: never). Thread-safe; symbols are set up on first use.
class CHeadlineFeed
{
public:
    struct CPageView
    {
        std::vector<CSiteHeadline> listed; // newest first, each with a time of day
        CSiteHeadline dated;               // the next older one, shown with its date only
    };

    CHeadlineFeed(const CMarketDirectory& directory, std::uint64_t seed, int headlineSeconds, std::time_t startTime);
    ~CHeadlineFeed();

    // elapsedMs: the site's time since start.
    CPageView View(const CSiteCompany& company, long long elapsedMs);
    std::optional<CSiteHeadline> Find(const CSiteCompany& company, int number, long long elapsedMs);
    int PublishedCount(const CSiteCompany& company, long long elapsedMs);

    // The news value as the program computes it: sum of position times signed byte, positions from 1.
    static std::int32_t NewsValue(const std::string& text);
    static std::string WithoutQuotes(const std::string& text);
    // "Thu Dec 17, 6:44pm", for the article pages.
    static std::string Byline(std::time_t when);

private:
    struct CSymbolState;
    CSymbolState& StateOf(const CSiteCompany& company);
    void GenerateThrough(CSymbolState& state, const CSiteCompany& company, int number);
    CSiteHeadline Make(CSymbolState& state, const CSiteCompany& company, int number);
    int Count(const CSymbolState& state, long long elapsedMs) const;
    std::time_t PublishedAt(const CSymbolState& state, int number) const;

    const CMarketDirectory& m_directory;
    std::uint64_t m_seed;
    int m_headlineSeconds;
    std::time_t m_startTime;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<CSymbolState>> m_states;
};
