-- The same tables as schema.sql for a PostgreSQL database shared through psqlODBC ("PostgreSQL Unicode").
-- Text the program compares without regard to letter case is citext; names are unquoted, so PostgreSQL folds
-- them to lower case and the program's statements find them in any spelling. Columns keep schema.sql's order,
-- since some statements read them by position. Run it with tallyvane-makedb --connection "..." this-file.
-- UserName marks a user's own rows; the rows made here have none, and the first user who starts takes them.

CREATE EXTENSION IF NOT EXISTS citext;

CREATE TABLE SchemaInfo (
    Name TEXT,
    Value TEXT
);
INSERT INTO SchemaInfo (Name, Value) VALUES ('Version', '10');

CREATE TABLE NEWS (
    symbol CITEXT,
    news INTEGER,
    url CITEXT,
    ItemId TEXT,
    TextHash TEXT
);
CREATE UNIQUE INDEX NewsBySymbolValueAndLink ON NEWS (symbol, news, url);
CREATE INDEX NewsByFeedItem ON NEWS (symbol, ItemId) WHERE ItemId IS NOT NULL;
CREATE INDEX NewsBySymbolAndText ON NEWS (symbol, TextHash);

CREATE TABLE Prefs (
    Param CITEXT,
    String CITEXT,
    UserName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE NewsSource (
    Source CITEXT,
    UserName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE Notification (
    sector CITEXT,
    phrase CITEXT,
    MatchCase INTEGER DEFAULT 0,
    WholeWord INTEGER DEFAULT 0,
    Regex INTEGER DEFAULT 0,
    Sound TEXT DEFAULT '',
    UserName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE Custom (
    Security CITEXT,
    UserName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE MarketGuideSectors (
    Sector CITEXT,
    SectorURL CITEXT
);

CREATE TABLE MarketGuideIndustries (
    Sector CITEXT,
    Industry CITEXT,
    IndustryURL CITEXT
);

CREATE TABLE MarketGuide (
    sector CITEXT,
    industry CITEXT,
    name CITEXT,
    security CITEXT
);
CREATE INDEX MarketGuideBySector ON MarketGuide (sector, security);

INSERT INTO Prefs (Param, String) VALUES ('SectorDropMenuCtrl', 'Technology');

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

CREATE TABLE FeedState (
    Url TEXT,
    ETag TEXT,
    LastModified TEXT,
    UserName TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX FeedStateByUserAndUrl ON FeedState (UserName, Url);

-- No full-text index here: searches read the folded copy of the text with LIKE.
CREATE TABLE History (
    Id SERIAL PRIMARY KEY,
    Symbol CITEXT,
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
