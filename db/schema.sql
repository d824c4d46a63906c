-- The supplied database "news.dat": eight tables and the one Prefs row the program updates.
-- Text comparisons ignore letter case, as the program's lookups expect.
-- The program brings an older file up to this schema at start-up; the Version row says how far it is.

CREATE TABLE SchemaInfo (
    Name TEXT,
    Value TEXT
);
INSERT INTO SchemaInfo (Name, Value) VALUES ('Version', '1');

CREATE TABLE NEWS (
    symbol TEXT COLLATE NOCASE,
    news INTEGER,
    url TEXT COLLATE NOCASE
);
-- Grows with every headline ever seen; the lookup before each insert must stay fast.
CREATE UNIQUE INDEX NewsBySymbolAndValue ON NEWS (symbol COLLATE NOCASE, news);

CREATE TABLE Prefs (
    Param TEXT COLLATE NOCASE,
    String TEXT COLLATE NOCASE
);

CREATE TABLE NewsSource (
    Source TEXT COLLATE NOCASE
);

CREATE TABLE Notification (
    sector TEXT COLLATE NOCASE,
    phrase TEXT COLLATE NOCASE
);

CREATE TABLE Custom (
    Security TEXT COLLATE NOCASE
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
