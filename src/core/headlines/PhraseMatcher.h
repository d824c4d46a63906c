#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// How one notification phrase is matched against a headline. The defaults are the plain rule: the phrase
// anywhere in the headline, letter case ignored.
struct CPhraseOptions
{
    bool matchCase = false;
    // The match may not have a letter or digit right before or right after it.
    bool wholeWord = false;
    // The phrase is a PCRE2 pattern, run on the headline as UTF-8.
    bool regex = false;
};

enum class EPhraseMatch
{
    No,
    Yes,
    // The pattern ran into its limit (or failed otherwise): taken as no match.
    GaveUp,
};

// Why a phrase cannot be used: the library's message and where in the phrase (in characters, from 0).
struct CPhraseError
{
    std::string message;
    std::size_t offset = 0;
};

// A phrase ready to be matched. Texts are bytes as stored: UTF-8 when valid, else Windows-1252, the same rule
// by which the lists show them. Without Match case, A to Z and the accented letters that Windows-1252 has in
// both cases are folded. Copies share the compiled pattern; matching does not change the matcher, but one
// matcher is not meant to be used by two threads at once.
class CPhraseMatcher final
{
public:
    // A pattern on a headline gives up after this many steps of the matching engine, so that a pattern that
    // backtracks without end costs a few milliseconds, not the window.
    static constexpr std::uint32_t kMatchLimit = 100000;
    static constexpr std::uint32_t kDepthLimit = 5000;

    CPhraseMatcher();
    ~CPhraseMatcher();
    CPhraseMatcher(const CPhraseMatcher&);
    CPhraseMatcher& operator=(const CPhraseMatcher&);

    // False when the phrase is a pattern that does not compile; error then says why and the matcher matches
    // nothing.
    bool Compile(const std::string& phrase, const CPhraseOptions& options, CPhraseError* error = nullptr);
    EPhraseMatch Match(const std::string& headline, std::string* whyGaveUp = nullptr) const;

private:
    struct CPattern;

    CPhraseOptions m_options;
    bool m_usable = false;
    std::u32string m_phrase; // the plain phrase, folded unless Match case
    std::shared_ptr<CPattern> m_pattern;
};

// Checks a pattern as Compile would, for the dialog that refuses to store an invalid one.
bool CheckPhrase(const std::string& phrase, const CPhraseOptions& options, CPhraseError& error);
