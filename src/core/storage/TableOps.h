#pragma once

#include <string>
#include <vector>

#include "core/headlines/PhraseMatcher.h"

class CDatabase;
struct CHeadlineSource;

// The small table operations the dialogs and the directory jobs share. The fill operations return what a
// list shows; the window puts it in its own control.

// A phrase as the Notification dialog lists it.
struct CPhraseListItem
{
    std::string phrase;
    CPhraseOptions options;
    std::string sound;
};

struct CCustomListItem
{
    std::string symbol; // whole, as the headline job reads it; the dialog shows its first 7 characters
    int image = 0;      // the row's position modulo 7
};

bool AddIndustryRow(CDatabase& db, const std::string& sector, const std::string& industry, const std::string& url);
bool AddSecurityRow(CDatabase& db, const std::string& sector, const std::string& industry, const std::string& name,
                    const std::string& security);
// The stored sectors, in the order the sector box lists them.
std::vector<std::string> FillSectorList(CDatabase& db);
std::vector<std::string> FillPhraseList(CDatabase& db, const std::string& sector);
bool AddPhrase(CDatabase& db, const std::string& sector, const std::string& phrase);
std::vector<CPhraseListItem> FillPhraseRuleList(CDatabase& db, const std::string& sector);
bool AddPhraseRule(CDatabase& db, const std::string& sector, const CPhraseListItem& item);
bool DeletePhrase(CDatabase& db, const std::string& sector, const std::string& phrase);
std::vector<std::string> FillNewsSourceList(CDatabase& db);
bool AddNewsSource(CDatabase& db, const std::string& source);
bool DeleteNewsSource(CDatabase& db, const std::string& source);
bool AddCustomSymbol(CDatabase& db, const std::string& symbol);
std::vector<CCustomListItem> FillCustomList(CDatabase& db);
bool DeleteCustomSymbol(CDatabase& db, const std::string& symbol);
bool ClearCustomList(CDatabase& db);

// The sector the button bar and the headline job start with.
bool StorePrefsSector(CDatabase& db, const std::string& sector);
// Forgets every stored headline the job has seen, so each is new again.
bool ClearNews(CDatabase& db);

std::vector<CHeadlineSource> LoadHeadlineSources(CDatabase& db);
// Replaces the whole list in one transaction; on failure the stored list is left as it was.
bool SaveHeadlineSources(CDatabase& db, const std::vector<CHeadlineSource>& sources);

// At start-up, for a user new to the database: the rows nobody owns yet become theirs (a database from before
// users, or the supplied one), and when there are none they start from the sector and headline sources a new
// database has. Their lists start empty. One transaction; false when it was rolled back.
bool SettleUser(CDatabase& db);
