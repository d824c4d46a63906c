#pragma once

// Every statement the program issues, with the connection it runs on. Values typed by the user or taken
// from a page are '?' markers, bound at Execute. Result capacities are those of the columns' bindings.

enum class EConnection
{
    Primary,
    Secondary,
};

struct CStatement
{
    const char* text;
    EConnection connection;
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
// The seen rules: a quote page headline by symbol, news value and link; a feed item by item id or stored text.
constexpr CStatement kNewsSeenOnPage{"SELECT symbol FROM NEWS WHERE symbol = ? AND news = ? AND url = ?",
                                     EConnection::Primary};
constexpr CStatement kNewsSeenInFeed{"SELECT symbol FROM NEWS WHERE symbol = ? AND (ItemId = ? OR TextHash = ?)",
                                     EConnection::Primary};
constexpr CStatement kNewsSeenText{"SELECT symbol FROM NEWS WHERE symbol = ? AND TextHash = ?", EConnection::Primary};
// An empty item id, or a feed item's empty link, is stored as NULL so that it matches nothing.
constexpr CStatement kNewsStore{
    "INSERT INTO NEWS (symbol, news, url, ItemId, TextHash) VALUES (?, ?, ?, NULLIF(?, ''), ?)", EConnection::Primary};
constexpr CStatement kNewsStoreFeed{
    "INSERT INTO NEWS (symbol, news, url, ItemId, TextHash) VALUES (?, ?, NULLIF(?, ''), NULLIF(?, ''), ?)",
    EConnection::Primary};
constexpr CStatement kNewsDeleteAll{"DELETE FROM NEWS", EConnection::Primary};

// FeedState: a feed address's ETag and Last-Modified, for the next conditional request.
constexpr int kFeedValidatorCapacity = 512;
constexpr CStatement kFeedStateRead{"SELECT ETag, LastModified FROM FeedState WHERE Url = ?", EConnection::Primary};
constexpr CStatement kFeedStateDelete{"DELETE FROM FeedState WHERE Url = ?", EConnection::Primary};
constexpr CStatement kFeedStateInsert{"INSERT INTO FeedState (Url, ETag, LastModified) VALUES (?, ?, ?)",
                                      EConnection::Primary};

// Prefs
constexpr CStatement kPrefsSectorRead{"SELECT * FROM Prefs WHERE Param='SectorDropMenuCtrl'", EConnection::Primary};
constexpr CStatement kPrefsSectorUpdate{"UPDATE Prefs SET String = ? WHERE Param='SectorDropMenuCtrl'",
                                        EConnection::Primary};

// HeadlineSources: read in Position order; saved whole.
constexpr int kSourceNameCapacity = 128;
constexpr int kSourceTemplateCapacity = 1024;
constexpr CStatement kHeadlineSourcesRead{
    "SELECT Name, UrlTemplate, Kind, Enabled, MinIntervalSeconds FROM HeadlineSources ORDER BY Position",
    EConnection::Primary};
constexpr CStatement kHeadlineSourcesDeleteAll{"DELETE FROM HeadlineSources", EConnection::Primary};
constexpr CStatement kHeadlineSourceInsert{"INSERT INTO HeadlineSources (Position, Name, UrlTemplate, Kind, Enabled, "
                                           "MinIntervalSeconds) VALUES (?, ?, ?, ?, ?, ?)",
                                           EConnection::Primary};

// NewsSource
constexpr CStatement kSourcesForJob{"SELECT * FROM NEWSSOURCE", EConnection::Primary};
constexpr CStatement kSourcesForList{"SELECT Source FROM NewsSource", EConnection::Secondary};
constexpr CStatement kSourceInsert{"INSERT INTO NewsSource (Source) VALUES (?)", EConnection::Primary};
constexpr CStatement kSourceDelete{"DELETE FROM NewsSource WHERE Source = ?", EConnection::Secondary};

// Notification
constexpr CStatement kPhrasesForJob{"SELECT * FROM Notification WHERE sector = ?", EConnection::Primary};
constexpr CStatement kPhrasesForList{"SELECT phrase FROM Notification WHERE sector = ?", EConnection::Secondary};
constexpr CStatement kPhraseDelete{"DELETE FROM Notification WHERE sector = ? AND phrase = ?", EConnection::Secondary};
constexpr CStatement kPhraseInsert{"INSERT INTO Notification (sector, phrase) VALUES (?, ?)", EConnection::Secondary};
// The phrase with its options: Match case, Whole word and Regular expression are 0 or 1, the sound a file name.
constexpr CStatement kPhraseRulesForJob{
    "SELECT phrase, MatchCase, WholeWord, Regex, Sound FROM Notification WHERE sector = ?", EConnection::Primary};
constexpr CStatement kPhraseRulesForList{
    "SELECT phrase, MatchCase, WholeWord, Regex, Sound FROM Notification WHERE sector = ?", EConnection::Secondary};
constexpr CStatement kPhraseRuleInsert{
    "INSERT INTO Notification (sector, phrase, MatchCase, WholeWord, Regex, Sound) VALUES (?, ?, ?, ?, ?, ?)",
    EConnection::Secondary};

// Custom
constexpr CStatement kCustomForJob{"SELECT Security FROM Custom", EConnection::Primary};
constexpr CStatement kCustomForList{"SELECT * FROM Custom Order By Security", EConnection::Secondary};
constexpr CStatement kCustomInsert{"INSERT INTO Custom (Security) VALUES (?)", EConnection::Secondary};
constexpr CStatement kCustomDelete{"DELETE FROM Custom WHERE Security = ?", EConnection::Secondary};
constexpr CStatement kCustomDeleteAll{"Delete From Custom", EConnection::Primary};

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
