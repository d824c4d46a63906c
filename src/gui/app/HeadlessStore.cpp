/*
 * Opens the user's database for a command without a window. Construction loads the settings and
 * sets up the log and two connections; Open() then prepares the places, connects, migrates the
 * schema and settles the user, stopping at the first failure. Call Open() and see it succeed
 * before using Db(), and keep the context alive as long as this object, which holds only a
 * reference.
 */
#include "gui/app/HeadlessStore.h"

#include "core/storage/SchemaMigrations.h"
#include "core/storage/TableOps.h"
#include "gui/app/CommandLine.h"

// Members are built in the order the class declares them, and later ones use earlier ones:
// profile, settings, log, connections, database. Keep that order when adding fields.
CHeadlessStore::CHeadlessStore(const CCommandContext& context)
    : m_context(context), m_profile(context.settingsFile), m_settings(LoadSettings(m_profile)),
      m_log(context.places.log.toStdString()), m_primary(m_log, m_settings.dbConnection, m_settings.dbPassword),
      m_secondary(m_log, m_settings.dbConnection, m_settings.dbPassword), m_db(m_primary, m_secondary)
{
}

bool CHeadlessStore::Open()
{
    QString error;
    if (!PreparePlaces(m_context.places, &error)) {
        m_context.err << error << "\n";
        return false;
    }
    const std::string path = m_context.databasePath.toStdString();
    if (!m_primary.Connect(path) || !m_secondary.Connect(path)) {
        // The second connection is not tried when the first fails, so its error counts only when
        // the first has none.
        const std::string reason = !m_primary.LastError().empty() ? m_primary.LastError() : m_secondary.LastError();
        m_log.Write("Failed to connect to the database: " + reason + "\n");
        m_context.err << "Failed to connect to DB: " << m_context.databasePath << " (" << QString::fromStdString(reason)
                      << ")\n";
        return false;
    }
    m_db.SetUser(StoreUser(m_settings, m_primary.OnServer()));
    const bool isSqliteFile = QString::fromStdString(m_settings.dbConnection).contains("SQLite", Qt::CaseInsensitive);
    CMigrationOutcome outcome = MigrateSchema(m_primary, isSqliteFile ? path : std::string(), m_log);
    if (outcome.result == EMigration::Failed) {
        m_context.err << m_context.databasePath << " is not a usable Tallyvane database ("
                      << QString::fromStdString(outcome.error) << ")\n";
        return false;
    }
    if (outcome.result == EMigration::NewerThanProgram) {
        m_context.err << m_context.databasePath << " was written by a newer version of Tallyvane\n";
        return false;
    }
    SettleUser(m_db);
    return true;
}
