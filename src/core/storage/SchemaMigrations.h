#pragma once

#include <string>

class CDbConnection;
class CLogFile;

// Brings a database up to the schema this program was built for, one numbered step at a time. The version
// is the 'Version' row of SchemaInfo; a database without that table is version 0 (the first schema).
// Every step keeps every row and is safe to run twice, so a step cut off half-way is simply run again.

enum class EMigration
{
    UpToDate,
    Migrated,
    NewerThanProgram, // left untouched and made read-only on this connection
    Failed,
};

struct CMigrationOutcome
{
    EMigration result = EMigration::Failed;
    int fromVersion = 0;
    int toVersion = 0;
    std::string backupPath; // the copy taken before the first step, when one was needed
    std::string error;      // the driver's message when a step failed
};

int LatestSchemaVersion();

// databasePath names the file for the copy taken before the first step (SQLite's VACUUM INTO); empty when
// the store is not a file, and then no copy is taken.
CMigrationOutcome MigrateSchema(CDbConnection& db, const std::string& databasePath, CLogFile& log);

// The version row as the database holds it: 0 without SchemaInfo, -1 when the database cannot be read.
int ReadSchemaVersion(CDbConnection& db);
