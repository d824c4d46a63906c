#include "core/storage/SchemaMigrations.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "core/headlines/HeadlineSource.h"
#include "core/log/LogFile.h"
#include "core/storage/DbConnection.h"

namespace {
// A column is there when selecting it succeeds; ALTER TABLE ... ADD COLUMN has no IF NOT EXISTS on SQLite.
bool HasColumn(CDbConnection& db, const std::string& table, const std::string& column)
{
    return db.Probe("SELECT " + column + " FROM " + table + " WHERE 1 = 0");
}

bool AddColumnIfMissing(CDbConnection& db, const std::string& table, const std::string& columnDefinition)
{
    std::string column = columnDefinition.substr(0, columnDefinition.find(' '));
    return HasColumn(db, table, column) || db.Execute("ALTER TABLE " + table + " ADD COLUMN " + columnDefinition);
}

bool RunAll(CDbConnection& db, const std::vector<std::string>& statements)
{
    for (const std::string& statement : statements) {
        if (!db.Execute(statement)) {
            return false;
        }
    }
    return true;
}

// The History table and its search index. Full-text search needs SQLite's FTS5; without it the index is left
// out and searches use the folded copy of the text.
bool CreateHistory(CDbConnection& db)
{
    // A server has its own spelling of a generated key and of case-blind text.
    const std::string key = db.OnServer() ? "Id SERIAL PRIMARY KEY" : "Id INTEGER PRIMARY KEY AUTOINCREMENT";
    const std::string caseBlind = db.OnServer() ? "CITEXT" : "TEXT COLLATE NOCASE";
    if (!RunAll(db, {"CREATE TABLE IF NOT EXISTS History (" + key + ", Symbol " + caseBlind +
                         ", PublishedUtc TEXT, TimeText TEXT, Headline TEXT, Provider TEXT, Link TEXT, Source TEXT, "
                         "FirstSeenUtc TEXT, Shown INTEGER, Alerted INTEGER, AlertPhrase TEXT, SearchText TEXT, "
                         "FoldedText TEXT)",
                     "CREATE INDEX IF NOT EXISTS HistoryByPublished ON History (PublishedUtc, Id)",
                     "CREATE INDEX IF NOT EXISTS HistoryBySymbol ON History (Symbol, PublishedUtc)",
                     "CREATE INDEX IF NOT EXISTS HistoryByFirstSeen ON History (FirstSeenUtc)"})) {
        return false;
    }
    if (db.OnServer() ||
        !db.Probe("CREATE VIRTUAL TABLE IF NOT EXISTS HistorySearch USING fts5(SearchText, content='History', "
                  "content_rowid='Id', tokenize=\"unicode61 remove_diacritics 2 tokenchars '.$'\")")) {
        return true;
    }
    return RunAll(db, {"CREATE TRIGGER IF NOT EXISTS HistorySearchAdd AFTER INSERT ON History BEGIN INSERT INTO "
                       "HistorySearch (rowid, SearchText) VALUES (new.Id, new.SearchText); END",
                       "CREATE TRIGGER IF NOT EXISTS HistorySearchDrop AFTER DELETE ON History BEGIN INSERT INTO "
                       "HistorySearch (HistorySearch, rowid, SearchText) VALUES ('delete', old.Id, old.SearchText); "
                       "END"});
}

struct CMigrationStep
{
    int version;
    const char* what; // for the log
    bool (*apply)(CDbConnection& db);
};

// Append new steps at the end with the next number; never change a step that has shipped.
const CMigrationStep kSteps[] = {
    {1, "schema version table",
     [](CDbConnection& db) {
         return RunAll(db, {"CREATE TABLE IF NOT EXISTS SchemaInfo (Name TEXT, Value TEXT)",
                            "INSERT INTO SchemaInfo (Name, Value) SELECT 'Version', '0' WHERE NOT EXISTS "
                            "(SELECT 1 FROM SchemaInfo WHERE Name = 'Version')"});
     }},
    {2, "headline sources",
     [](CDbConnection& db) {
         if (!db.Execute("CREATE TABLE IF NOT EXISTS HeadlineSources (Position INTEGER, Name TEXT, UrlTemplate TEXT, "
                         "Kind TEXT, Enabled INTEGER, MinIntervalSeconds INTEGER)")) {
             return false;
         }
         // Filled only while empty, so a second run adds no copies.
         if (db.Probe("SELECT Name FROM HeadlineSources") && db.Fetch()) {
             return true;
         }
         std::int32_t position = 0;
         for (const CHeadlineSource& source : DefaultHeadlineSources()) {
             if (!db.Execute("INSERT INTO HeadlineSources (Position, Name, UrlTemplate, Kind, Enabled, "
                             "MinIntervalSeconds) VALUES (?, ?, ?, ?, ?, ?)",
                             {position++, source.name, source.urlTemplate, SourceKindName(source.kind),
                              source.enabled ? 1 : 0, source.minIntervalSeconds})) {
                 return false;
             }
         }
         return true;
     }},
    {3, "phrase options",
     [](CDbConnection& db) {
         // The defaults are the plain rule every older phrase was matched with.
         return AddColumnIfMissing(db, "Notification", "MatchCase INTEGER DEFAULT 0") &&
                AddColumnIfMissing(db, "Notification", "WholeWord INTEGER DEFAULT 0") &&
                AddColumnIfMissing(db, "Notification", "Regex INTEGER DEFAULT 0") &&
                AddColumnIfMissing(db, "Notification", "Sound TEXT DEFAULT ''");
     }},
    {4, "news seen by symbol, news value and link; item ids and text hashes",
     [](CDbConnection& db) {
         // Every row that was unique on symbol and news value is unique on the three columns as well.
         return AddColumnIfMissing(db, "NEWS", "ItemId TEXT") && AddColumnIfMissing(db, "NEWS", "TextHash TEXT") &&
                RunAll(db, {"DROP INDEX IF EXISTS NewsBySymbolAndValue",
                            "CREATE UNIQUE INDEX IF NOT EXISTS NewsBySymbolValueAndLink ON NEWS (symbol, news, url)",
                            "CREATE INDEX IF NOT EXISTS NewsBySymbolAndItem ON NEWS (symbol, ItemId)",
                            "CREATE INDEX IF NOT EXISTS NewsBySymbolAndText ON NEWS (symbol, TextHash)"});
     }},
    {5, "feed state for conditional requests",
     [](CDbConnection& db) {
         return RunAll(db, {"CREATE TABLE IF NOT EXISTS FeedState (Url TEXT, ETag TEXT, LastModified TEXT)",
                            "CREATE UNIQUE INDEX IF NOT EXISTS FeedStateByUrl ON FeedState (Url)"});
     }},
    {6, "headline history", [](CDbConnection& db) { return CreateHistory(db); }},
    {7, "a desk shared by several copies: request leases, host slots, the copy that stored a History row",
     [](CDbConnection& db) {
         return AddColumnIfMissing(db, "History", "StoredBy TEXT") &&
                RunAll(db, {"CREATE TABLE IF NOT EXISTS RequestLease (Url TEXT, Owner TEXT, UntilMs BIGINT)",
                            "CREATE UNIQUE INDEX IF NOT EXISTS RequestLeaseByUrl ON RequestLease (Url)",
                            "CREATE TABLE IF NOT EXISTS HostSlot (Host TEXT, NextMs BIGINT)",
                            "CREATE UNIQUE INDEX IF NOT EXISTS HostSlotByHost ON HostSlot (Host)"});
     }},
    {8, "each user's own rows",
     [](CDbConnection& db) {
         // Rows from before users belong to nobody yet; the first user to open the database takes them.
         for (const char* table : {"Prefs", "NewsSource", "Notification", "Custom", "HeadlineSources", "FeedState"}) {
             if (!AddColumnIfMissing(db, table, "UserName TEXT NOT NULL DEFAULT ''")) {
                 return false;
             }
         }
         // Each user asks for their own feeds and keeps what the server said about them.
         return RunAll(db, {"DROP INDEX IF EXISTS FeedStateByUrl",
                            "CREATE UNIQUE INDEX IF NOT EXISTS FeedStateByUserAndUrl ON FeedState (UserName, Url)"});
     }},
    {9, "feed item ids indexed only where a row has one",
     [](CDbConnection& db) {
         // Quote page headlines have none, and each of them kept an entry up to date that no lookup could find.
         return RunAll(db,
                       {"CREATE INDEX IF NOT EXISTS NewsByFeedItem ON NEWS (symbol, ItemId) WHERE ItemId IS NOT NULL",
                        "DROP INDEX IF EXISTS NewsBySymbolAndItem"});
     }},
    {10, "History rows indexed for search after they are stored",
     [](CDbConnection& db) {
         if (db.OnServer() || !db.Probe("SELECT rowid FROM HistorySearch WHERE 1 = 0")) {
             return true; // no full-text index
         }
         // Every row there is indexed already, by the insert trigger this step replaces.
         return RunAll(
             db,
             {"CREATE TABLE IF NOT EXISTS HistoryIndexed (UpToId INTEGER)",
              "INSERT INTO HistoryIndexed (UpToId) SELECT COALESCE((SELECT MAX(Id) FROM History), 0) WHERE NOT "
              "EXISTS (SELECT 1 FROM HistoryIndexed)",
              "DROP TRIGGER IF EXISTS HistorySearchAdd", "DROP TRIGGER IF EXISTS HistorySearchDrop",
              "CREATE TRIGGER IF NOT EXISTS HistorySearchCatchUp AFTER UPDATE OF UpToId ON HistoryIndexed BEGIN INSERT "
              "INTO HistorySearch (rowid, SearchText) SELECT Id, SearchText FROM History WHERE Id > old.UpToId AND Id "
              "<= new.UpToId; END",
              "CREATE TRIGGER HistorySearchDrop AFTER DELETE ON History WHEN old.Id <= (SELECT UpToId FROM "
              "HistoryIndexed) BEGIN INSERT INTO HistorySearch (HistorySearch, rowid, SearchText) VALUES ('delete', "
              "old.Id, old.SearchText); END"});
     }},
};

bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string BackupPathFor(const std::string& databasePath, int fromVersion)
{
    std::string base = databasePath + ".v" + std::to_string(fromVersion) + ".bak";
    std::string path = base;
    for (int n = 2; FileExists(path); ++n) {
        path = base + "." + std::to_string(n);
    }
    return path;
}

bool SetVersion(CDbConnection& db, int version)
{
    return db.Execute("UPDATE SchemaInfo SET Value = ? WHERE Name = 'Version'", {std::to_string(version)});
}
} // namespace

int LatestSchemaVersion()
{
    return kSteps[std::size(kSteps) - 1].version;
}

int ReadSchemaVersion(CDbConnection& db)
{
    if (!db.Probe("SELECT Value FROM SchemaInfo WHERE Name = 'Version'")) {
        // No SchemaInfo: the first schema, provided the database can be read at all.
        return db.Probe("SELECT symbol FROM NEWS WHERE 1 = 0") ? 0 : -1;
    }
    char value[16] = {};
    if (!db.BindText(1, value, sizeof value) || !db.Fetch()) {
        return 0;
    }
    return std::atoi(value);
}

CMigrationOutcome MigrateSchema(CDbConnection& db, const std::string& databasePath, CLogFile& log)
{
    CMigrationOutcome outcome;
    outcome.toVersion = LatestSchemaVersion();
    outcome.fromVersion = ReadSchemaVersion(db);
    if (outcome.fromVersion < 0) {
        outcome.error = db.LastError();
        return outcome;
    }
    if (outcome.fromVersion == outcome.toVersion) {
        outcome.result = EMigration::UpToDate;
        return outcome;
    }
    if (outcome.fromVersion > outcome.toVersion) {
        if (!db.OnServer()) {
            db.Probe("PRAGMA query_only = 1");
        }
        outcome.result = EMigration::NewerThanProgram;
        return outcome;
    }

    // A file is copied first; a server database is the administrator's to back up, and each step there is one
    // transaction of its own, structure changes included.
    if (!databasePath.empty() && !db.OnServer()) {
        std::string backup = BackupPathFor(databasePath, outcome.fromVersion);
        if (!db.Execute("VACUUM INTO ?", {backup})) {
            outcome.error = "could not copy the database to " + backup + ": " + db.LastError();
            log.Write(outcome.error + "\n");
            return outcome;
        }
        outcome.backupPath = backup;
    }

    for (const CMigrationStep& step : kSteps) {
        if (step.version <= outcome.fromVersion) {
            continue;
        }
        db.BeginTransaction();
        if (!step.apply(db) || !SetVersion(db, step.version) || !db.Commit()) {
            outcome.error = db.LastError();
            db.Rollback();
            log.Write("Schema step " + std::to_string(step.version) + " (" + step.what + ") failed: " + outcome.error +
                      "\n");
            return outcome;
        }
        log.Write("Schema step " + std::to_string(step.version) + " (" + step.what + ") done\n");
    }
    outcome.result = EMigration::Migrated;
    return outcome;
}
