#pragma once

#include <string>
#include <vector>

#include "core/headlines/PhraseMatcher.h"

class CDatabase;
class CLogFile;

// One row of the Notification table, ready for the headline job.
struct CPhraseRule
{
    std::string phrase;
    CPhraseOptions options;
    std::string sound; // a WAV file of its own; empty: the alert sound
    CPhraseMatcher matcher;

    // A pattern that gives up counts as no match and leaves one line in the log.
    bool Matches(const std::string& headline, CLogFile& log) const;
};

// The phrases stored under one sector text. A stored pattern that does not compile (written by another
// program, or by another version of the library) is left out with a line in the log.
std::vector<CPhraseRule> LoadPhraseRules(CDatabase& db, const std::string& sector, CLogFile& log);
