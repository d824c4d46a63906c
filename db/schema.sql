-- The supplied database "news.dat": eight tables and the one Prefs row the program updates.
-- Text comparisons ignore letter case, as the program's lookups expect.
-- The program brings an older file up to this schema at start-up; the Version row says how far it is.
-- A UserName column marks a user's own rows (phrases, lists, sources, the sector choice); the rows made here
-- have none, and the first user who opens the database takes them.

CREATE TABLE SchemaInfo (
    Name TEXT,
    Value TEXT
);
INSERT INTO SchemaInfo (Name, Value) VALUES ('Version', '10');

CREATE TABLE NEWS (
    symbol TEXT COLLATE NOCASE,
    news INTEGER,
    url TEXT COLLATE NOCASE,
    ItemId TEXT,  -- a feed item's guid or Atom id; NULL for quote page headlines
    TextHash TEXT -- the first 64 bits of SHA-256 of the stored headline text, in hex
);
-- Grows with every headline ever seen; the lookups before each insert must stay fast.
CREATE UNIQUE INDEX NewsBySymbolValueAndLink ON NEWS (symbol, news, url);
CREATE INDEX NewsByFeedItem ON NEWS (symbol, ItemId) WHERE ItemId IS NOT NULL;
CREATE INDEX NewsBySymbolAndText ON NEWS (symbol, TextHash);

CREATE TABLE Prefs (
    Param TEXT COLLATE NOCASE,
    String TEXT COLLATE NOCASE,
    UserName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE NewsSource (
    Source TEXT COLLATE NOCASE,
    UserName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE Notification (
    sector TEXT COLLATE NOCASE,
    phrase TEXT COLLATE NOCASE,
    MatchCase INTEGER DEFAULT 0,
    WholeWord INTEGER DEFAULT 0,
    Regex INTEGER DEFAULT 0,
    Sound TEXT DEFAULT '',
    UserName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE Custom (
    Security TEXT COLLATE NOCASE,
    UserName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE MarketGuideSectors (
    Sector TEXT COLLATE NOCASE,
    SectorURL TEXT COLLATE NOCASE
);

CREATE TABLE MarketGuideIndustries (
    Sector TEXT COLLATE NOCASE,
    Industry TEXT COLLATE NOCASE,
    IndustryURL TEXT COLLATE NOCASE
);

CREATE TABLE MarketGuide (
    sector TEXT COLLATE NOCASE,
    industry TEXT COLLATE NOCASE,
    name TEXT COLLATE NOCASE,
    security TEXT COLLATE NOCASE
);
CREATE INDEX MarketGuideBySector ON MarketGuide (sector COLLATE NOCASE, security);

INSERT INTO Prefs (Param, String) VALUES ('SectorDropMenuCtrl', 'Technology');

-- Where the headline job reads each security's headlines; {symbol} and {quotehost} are filled in per request.
CREATE TABLE HeadlineSources (
    Position INTEGER,
    Name TEXT,
    UrlTemplate TEXT,
    Kind TEXT,
    Enabled INTEGER,
    MinIntervalSeconds INTEGER,
    UserName TEXT NOT NULL DEFAULT ''
);
INSERT INTO HeadlineSources (Position, Name, UrlTemplate, Kind, Enabled, MinIntervalSeconds) VALUES (0, 'Quote page', 'http://{quotehost}/q?s={symbol}&d=t', 'quote', 1, 0);
INSERT INTO HeadlineSources (Position, Name, UrlTemplate, Kind, Enabled, MinIntervalSeconds) VALUES (1, 'Bundled site RSS', 'http://{quotehost}/rss/{SYMBOL}', 'rss', 0, 0);
INSERT INTO HeadlineSources (Position, Name, UrlTemplate, Kind, Enabled, MinIntervalSeconds) VALUES (2, 'SEC EDGAR filings', 'https://www.sec.gov/cgi-bin/browse-edgar?action=getcompany&CIK={symbol}&type=8-K&dateb=&owner=include&count=40&output=atom', 'atom', 0, 0);
INSERT INTO HeadlineSources (Position, Name, UrlTemplate, Kind, Enabled, MinIntervalSeconds) VALUES (3, 'Finance headlines', 'https://feeds.finance.yahoo.com/rss/2.0/headline?s={symbol}&region=US&lang=en-US', 'rss', 0, 0);
INSERT INTO HeadlineSources (Position, Name, UrlTemplate, Kind, Enabled, MinIntervalSeconds) VALUES (4, 'Nasdaq', 'https://www.nasdaq.com/feed/rssoutbound?symbol={symbol}', 'rss', 0, 0);
INSERT INTO HeadlineSources (Position, Name, UrlTemplate, Kind, Enabled, MinIntervalSeconds) VALUES (5, 'News search', 'https://news.google.com/rss/search?q={symbol}+stock&hl=en-US&gl=US&ceid=US:en', 'rss', 0, 0);

-- What a feed's server last said about it, sent back as If-None-Match / If-Modified-Since.
CREATE TABLE FeedState (
    Url TEXT,
    ETag TEXT,
    LastModified TEXT,
    UserName TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX FeedStateByUserAndUrl ON FeedState (UserName, Url);

-- Every stored headline with its text, beside NEWS; times are ISO 8601 UTC texts. SearchText is the UTF-8
-- copy the full-text index reads, FoldedText the lower-case, accent-free words a LIKE search reads; StoredBy
-- names the copy of the program that stored the row, where several share the store.
CREATE TABLE History (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Symbol TEXT COLLATE NOCASE,
    PublishedUtc TEXT,
    TimeText TEXT,
    Headline TEXT,
    Provider TEXT,
    Link TEXT,
    Source TEXT,
    FirstSeenUtc TEXT,
    Shown INTEGER,
    Alerted INTEGER,
    AlertPhrase TEXT,
    SearchText TEXT,
    FoldedText TEXT,
    StoredBy TEXT
);
CREATE INDEX HistoryByPublished ON History (PublishedUtc, Id);
CREATE INDEX HistoryBySymbol ON History (Symbol, PublishedUtc);
CREATE INDEX HistoryByFirstSeen ON History (FirstSeenUtc);
CREATE VIRTUAL TABLE HistorySearch USING fts5(SearchText, content='History', content_rowid='Id',
    tokenize="unicode61 remove_diacritics 2 tokenchars '.$'");
-- The index holds the rows up to UpToId: rows are stored first and indexed when the store has time, by moving the
-- mark on; until then a search reads their FoldedText.
CREATE TABLE HistoryIndexed (UpToId INTEGER);
INSERT INTO HistoryIndexed (UpToId) VALUES (0);
CREATE TRIGGER HistorySearchCatchUp AFTER UPDATE OF UpToId ON HistoryIndexed BEGIN
    INSERT INTO HistorySearch (rowid, SearchText)
        SELECT Id, SearchText FROM History WHERE Id > old.UpToId AND Id <= new.UpToId;
END;
CREATE TRIGGER HistorySearchDrop AFTER DELETE ON History WHEN old.Id <= (SELECT UpToId FROM HistoryIndexed) BEGIN
    INSERT INTO HistorySearch (HistorySearch, rowid, SearchText) VALUES ('delete', old.Id, old.SearchText);
END;

-- Where several copies share the store: the copy fetching each request address until UntilMs, and the time
-- (milliseconds since 1970) the next request to each host may leave.
CREATE TABLE RequestLease (
    Url TEXT,
    Owner TEXT,
    UntilMs BIGINT
);
CREATE UNIQUE INDEX RequestLeaseByUrl ON RequestLease (Url);
CREATE TABLE HostSlot (
    Host TEXT,
    NextMs BIGINT
);
CREATE UNIQUE INDEX HostSlotByHost ON HostSlot (Host);

-- Made in write-ahead-log mode, as the program runs every file: a fresh copy is not changed by being opened.
PRAGMA journal_mode = WAL;
