/*
 * Turns stored notification rows into phrases that are ready to match, then answers for a headline
 * whether a phrase applies. LoadPhraseRules reads the rows of one sector and compiles each phrase
 * once, so Matches only runs the compiled matcher and reduces its three answers to two. Both write
 * to the caller's log what they could not use.
 */
#include "core/headlines/PhraseRules.h"

#include "core/log/LogFile.h"
#include "core/storage/Database.h"
#include "core/storage/Statements.h"

namespace {
bool Flag(const std::string& text)
{
    // Defaults to off: a NULL reads as empty.
    return !text.empty() && text != "0";
}
} // namespace

bool CPhraseRule::Matches(const std::string& headline, CLogFile& log) const
{
    std::string why;
    switch (matcher.Match(headline, &why)) {
    case EPhraseMatch::Yes:
        return true;
    case EPhraseMatch::No:
        return false;
    case EPhraseMatch::GaveUp:
        break;
    }
    log.Write("Phrase \"" + phrase + "\" gave up on a headline of " + std::to_string(headline.size()) +
              " characters (" + why + "); taken as no match\n");
    return false;
}

std::vector<CPhraseRule> LoadPhraseRules(CDatabase& db, const std::string& sector, CLogFile& log)
{
    std::vector<CPhraseRule> rules;
    const auto rows = db.ReadRows(Sql::kPhraseRulesForJob, {sector}, {1, 2, 3, 4, 5},
                                  {Sql::kPhraseCapacity, 8, 8, 8, Sql::kPhraseSoundCapacity});
    for (const auto& row : rows) {
        CPhraseRule rule;
        rule.phrase = row[0];
        rule.options.matchCase = Flag(row[1]);
        rule.options.wholeWord = Flag(row[2]);
        rule.options.regex = Flag(row[3]);
        rule.sound = row[4];
        CPhraseError error;
        // The options must be filled before this, since Compile takes them along with the phrase.
        // A row that fails is skipped and the loop goes on with the others.
        if (!rule.matcher.Compile(rule.phrase, rule.options, &error)) {
            log.Write("Phrase \"" + rule.phrase + "\" is left out: " + error.message + " at character " +
                      std::to_string(error.offset) + "\n");
            continue;
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}
