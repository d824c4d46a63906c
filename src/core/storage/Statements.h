#pragma once

// Every statement the program issues, with the connection it runs on. Values typed by the user or taken
// from a page are '?' markers, bound at Execute. Result capacities are those of the columns' bindings.
// A statement on a user's own rows ends with the user's '?': CDatabase binds the user's name to it.

enum class EConnection
{
    Primary,
    Secondary,
};

// Whose rows a statement reaches: the desk's, shared by every user of the database, or the user's own.
enum class EScope
{
    Desk,
    User,
};

struct CStatement
{
    const char* text;
    EConnection connection;
    EScope scope = EScope::Desk;
};

namespace Sql {
// Capacities of the bound result columns (characters read plus the terminating zero).
constexpr int kUrlCapacity = 256;
constexpr int kPrefsStringCapacity = 64;
constexpr int kSourceCapacity = 128;
constexpr int kPhraseCapacity = 256;
constexpr int kPhraseSoundCapacity = 1024;
constexpr int kSymbolCapacity = 16;
constexpr int kSectorCapacity = 32;
constexpr int kSectorUrlCapacity = 32;
constexpr int kIndustryCapacity = 64;
constexpr int kIndustryUrlCapacity = 32;
constexpr int kNameCapacity = 64;

// NEWS
constexpr CStatement kNewsLookup{"SELECT * FROM NEWS WHERE symbol = ? AND news = ?", EConnection::Primary};
constexpr CStatement kNewsInsert{"INSERT INTO NEWS (symbol, news, url) VALUES (?, ?, ?)", EConnection::Primary};
constexpr CStatement kNewsHasSymbol{"SELECT symbol FROM NEWS WHERE symbol = ? LIMIT 1", EConnection::Primary};
// A job's securities NEWS holds nothing of, all in one look at its set-up: in a sector's first round, most.
constexpr CStatement kSectorSecuritiesWithoutNews{"SELECT security FROM MarketGuide WHERE Sector = ? AND NOT EXISTS "
                                                  "(SELECT symbol FROM NEWS WHERE NEWS.symbol = MarketGuide.security)",
                                                  EConnection::Primary};
constexpr CStatement kCustomWithoutNews{"SELECT Security FROM Custom WHERE UserName = ? AND NOT EXISTS (SELECT symbol "
                                        "FROM NEWS WHERE NEWS.symbol = Custom.Security)",
                                        EConnection::Primary, EScope::User};
// The seen rules: a quote page headline by symbol, news value and link; a feed item by item id or stored text.
constexpr CStatement kNewsSeenOnPage{"SELECT symbol FROM NEWS WHERE symbol = ? AND news = ? AND url = ?",
                                     EConnection::Primary};
// Each side of the OR names the symbol, so that each is answered by its own index (NewsByFeedItem, which holds
// only rows with an item id, and NewsBySymbolAndText) rather than by reading every row of the symbol.
constexpr CStatement kNewsSeenInFeed{
    "SELECT symbol FROM NEWS WHERE (symbol = ? AND ItemId = ?) OR (symbol = ? AND TextHash = ?)", EConnection::Primary};
constexpr CStatement kNewsSeenText{"SELECT symbol FROM NEWS WHERE symbol = ? AND TextHash = ?", EConnection::Primary};
// Each store inserts only what is not there yet, in one statement, so two copies storing the same headline at once
// leave one row and neither fails: the unique (symbol, news, url) index decides for both kinds, and a feed item
// also by its seen rule. An empty item id, or a feed item's empty link, is stored as NULL so that it matches
// nothing.
// A write run for every headline begins with kKeptWrite: the SQLite ODBC driver keeps the compiled form only of a
// statement it takes for a query (one beginning with SELECT, PRAGMA or WITH) and compiles any other again at every
// run, a quarter of the time of storing a headline. It counts no changed rows for such a statement (see
// CDbConnection::WriteChanges). Both databases take a WITH clause before an INSERT.
#define TALLYVANE_KEPT_WRITE "WITH kept AS (SELECT 1) "
constexpr const char* kKeptWrite = TALLYVANE_KEPT_WRITE;
constexpr CStatement kNewsStore{
    TALLYVANE_KEPT_WRITE "INSERT INTO NEWS (symbol, news, url, ItemId, TextHash) VALUES (?, ?, ?, NULLIF(?, ''), ?) "
                         "ON CONFLICT DO NOTHING",
    EConnection::Primary};
constexpr CStatement kNewsStoreFeed{
    TALLYVANE_KEPT_WRITE "INSERT INTO NEWS (symbol, news, url, ItemId, TextHash) SELECT ?, ?, NULLIF(?, ''), "
                         "NULLIF(?, ''), ? WHERE NOT EXISTS (SELECT symbol FROM NEWS WHERE (symbol = ? AND ItemId = "
                         "?) OR (symbol = ? AND TextHash = ?)) ON CONFLICT DO NOTHING",
    EConnection::Primary};
#undef TALLYVANE_KEPT_WRITE
constexpr CStatement kNewsDeleteAll{"DELETE FROM NEWS", EConnection::Primary};

// FeedState: a feed address's ETag and Last-Modified, for the next conditional request.
constexpr int kFeedValidatorCapacity = 512;
constexpr CStatement kFeedStateRead{"SELECT ETag, LastModified FROM FeedState WHERE Url = ? AND UserName = ?",
                                    EConnection::Primary, EScope::User};
constexpr CStatement kFeedStateDelete{"DELETE FROM FeedState WHERE Url = ? AND UserName = ?", EConnection::Primary,
                                      EScope::User};
constexpr CStatement kFeedStateInsert{"INSERT INTO FeedState (Url, ETag, LastModified, UserName) VALUES (?, ?, ?, ?)",
                                      EConnection::Primary, EScope::User};

// Prefs
constexpr CStatement kPrefsSectorRead{"SELECT * FROM Prefs WHERE Param='SectorDropMenuCtrl' AND UserName = ?",
                                      EConnection::Primary, EScope::User};
constexpr CStatement kPrefsSectorUpdate{"UPDATE Prefs SET String = ? WHERE Param='SectorDropMenuCtrl' AND UserName = ?",
                                        EConnection::Primary, EScope::User};
constexpr CStatement kPrefsSectorInsert{
    "INSERT INTO Prefs (Param, String, UserName) VALUES ('SectorDropMenuCtrl', ?, ?)", EConnection::Primary,
    EScope::User};

// HeadlineSources: read in Position order; saved whole.
constexpr int kSourceNameCapacity = 128;
constexpr int kSourceTemplateCapacity = 1024;
constexpr CStatement kHeadlineSourcesRead{"SELECT Name, UrlTemplate, Kind, Enabled, MinIntervalSeconds FROM "
                                          "HeadlineSources WHERE UserName = ? ORDER BY Position",
                                          EConnection::Primary, EScope::User};
constexpr CStatement kHeadlineSourcesDeleteAll{"DELETE FROM HeadlineSources WHERE UserName = ?", EConnection::Primary,
                                               EScope::User};
constexpr CStatement kHeadlineSourceInsert{"INSERT INTO HeadlineSources (Position, Name, UrlTemplate, Kind, Enabled, "
                                           "MinIntervalSeconds, UserName) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                           EConnection::Primary, EScope::User};

// NewsSource
constexpr CStatement kSourcesForJob{"SELECT * FROM NEWSSOURCE WHERE UserName = ?", EConnection::Primary, EScope::User};
constexpr CStatement kSourcesForList{"SELECT Source FROM NewsSource WHERE UserName = ?", EConnection::Secondary,
                                     EScope::User};
constexpr CStatement kSourceInsert{"INSERT INTO NewsSource (Source, UserName) VALUES (?, ?)", EConnection::Primary,
                                   EScope::User};
constexpr CStatement kSourceDelete{"DELETE FROM NewsSource WHERE Source = ? AND UserName = ?", EConnection::Secondary,
                                   EScope::User};

// Notification
constexpr CStatement kPhrasesForJob{"SELECT * FROM Notification WHERE sector = ? AND UserName = ?",
                                    EConnection::Primary, EScope::User};
constexpr CStatement kPhrasesForList{"SELECT phrase FROM Notification WHERE sector = ? AND UserName = ?",
                                     EConnection::Secondary, EScope::User};
constexpr CStatement kPhraseDelete{"DELETE FROM Notification WHERE sector = ? AND phrase = ? AND UserName = ?",
                                   EConnection::Secondary, EScope::User};
constexpr CStatement kPhraseInsert{"INSERT INTO Notification (sector, phrase, UserName) VALUES (?, ?, ?)",
                                   EConnection::Secondary, EScope::User};
// The phrase with its options: Match case, Whole word and Regular expression are 0 or 1, the sound a file name.
constexpr CStatement kPhraseRulesForJob{
    "SELECT phrase, MatchCase, WholeWord, Regex, Sound FROM Notification WHERE sector = ? AND UserName = ?",
    EConnection::Primary, EScope::User};
constexpr CStatement kPhraseRulesForList{
    "SELECT phrase, MatchCase, WholeWord, Regex, Sound FROM Notification WHERE sector = ? AND UserName = ?",
    EConnection::Secondary, EScope::User};
constexpr CStatement kPhraseRuleInsert{"INSERT INTO Notification (sector, phrase, MatchCase, WholeWord, Regex, Sound, "
                                       "UserName) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                       EConnection::Secondary, EScope::User};

// Custom
constexpr CStatement kCustomForJob{"SELECT Security FROM Custom WHERE UserName = ?", EConnection::Primary,
                                   EScope::User};
constexpr CStatement kCustomForList{"SELECT * FROM Custom WHERE UserName = ? Order By Security", EConnection::Secondary,
                                    EScope::User};
constexpr CStatement kCustomInsert{"INSERT INTO Custom (Security, UserName) VALUES (?, ?)", EConnection::Secondary,
                                   EScope::User};
constexpr CStatement kCustomDelete{"DELETE FROM Custom WHERE Security = ? AND UserName = ?", EConnection::Secondary,
                                   EScope::User};
constexpr CStatement kCustomDeleteAll{"Delete From Custom WHERE UserName = ?", EConnection::Primary, EScope::User};

// Rows without a user (the supplied database's first rows, or a database's from before users) go to the first
// user who opens it, Prefs first: a second user starting at the same time waits on that row for the first's
// commit and then finds nothing left.
constexpr CStatement kUnownedRowsClaim[] = {
    {"UPDATE Prefs SET UserName = ? WHERE UserName = ''", EConnection::Primary, EScope::User},
    {"UPDATE HeadlineSources SET UserName = ? WHERE UserName = ''", EConnection::Primary, EScope::User},
    {"UPDATE FeedState SET UserName = ? WHERE UserName = ''", EConnection::Primary, EScope::User},
    {"UPDATE NewsSource SET UserName = ? WHERE UserName = ''", EConnection::Primary, EScope::User},
    {"UPDATE Notification SET UserName = ? WHERE UserName = ''", EConnection::Primary, EScope::User},
    {"UPDATE Custom SET UserName = ? WHERE UserName = ''", EConnection::Primary, EScope::User},
};

// MarketGuideSectors
constexpr CStatement kSectorsDeleteAll{"Delete FROM MarketGuideSectors", EConnection::Primary};
constexpr CStatement kSectorInsert{"INSERT INTO MarketGuideSectors (Sector, SectorURL) VALUES (?, ?)",
                                   EConnection::Secondary};
constexpr CStatement kSectorsForIndustryJob{"SELECT * FROM MarketGuideSectors", EConnection::Primary};
constexpr CStatement kSectorsForList{"SELECT * FROM MarketGuideSectors", EConnection::Secondary};
constexpr CStatement kSectorsWithoutAddress{
    "SELECT Sector FROM MarketGuideSectors WHERE SectorURL IS NULL OR SectorURL = ''", EConnection::Secondary};
constexpr CStatement kSectorsCount{"SELECT COUNT (*) FROM MarketGuideSectors", EConnection::Secondary};

// MarketGuideIndustries
constexpr CStatement kIndustriesDeleteAll{"DELETE FROM MarketGuideIndustries", EConnection::Secondary};
constexpr CStatement kIndustryInsert{
    "INSERT INTO MarketGuideIndustries (Sector, Industry, IndustryURL) VALUES (?, ?, ?)", EConnection::Secondary};
constexpr CStatement kIndustriesForSecurityJob{"SELECT * FROM MarketGuideIndustries", EConnection::Primary};
constexpr CStatement kIndustriesForList{"SELECT * FROM MarketGuideIndustries", EConnection::Secondary};
constexpr CStatement kIndustriesCount{"SELECT COUNT (*) FROM MarketGuideIndustries", EConnection::Secondary};

// MarketGuide
constexpr CStatement kSecuritiesDeleteAll{"Delete FROM MarketGuide", EConnection::Primary};
constexpr CStatement kSecurityInsert{"INSERT INTO MarketGuide (sector, industry, name, security) VALUES (?, ?, ?, ?)",
                                     EConnection::Secondary};
constexpr CStatement kSecuritiesOfSector{"SELECT * FROM MarketGuide WHERE Sector = ? ORDER BY Security",
                                         EConnection::Primary};
constexpr CStatement kSecuritiesForList{"SELECT * FROM MarketGuide", EConnection::Secondary};
constexpr CStatement kSecuritiesCount{"SELECT COUNT (*) FROM MarketGuide", EConnection::Secondary};

// The store's own health checks: a write that changes nothing, and SQLite's integrity check after an I/O error.
constexpr CStatement kWriteProbe{"UPDATE SchemaInfo SET Value = Value WHERE Name = 'Version'", EConnection::Primary};
constexpr CStatement kNewsProbe{"SELECT symbol FROM NEWS WHERE 1 = 0", EConnection::Primary};
constexpr CStatement kQuickCheck{"PRAGMA quick_check", EConnection::Primary};
} // namespace Sql
