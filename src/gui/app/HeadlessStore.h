#pragma once

#include <QString>
#include <memory>

#include "core/app/Settings.h"
#include "core/log/LogFile.h"
#include "core/storage/Database.h"
#include "gui/platform/QtProfile.h"

struct CCommandContext;

// The user's database for a command-line action: the settings file, the log and the connections the windowed
// program would use, the schema brought up to date first, and no window.
class CHeadlessStore final
{
public:
    explicit CHeadlessStore(const CCommandContext& context);
    CHeadlessStore(const CHeadlessStore&) = delete;
    CHeadlessStore& operator=(const CHeadlessStore&) = delete;

    // False with the reason written to the context's error stream.
    bool Open();
    CDatabase& Db() { return m_db; }

private:
    const CCommandContext& m_context;
    CQtProfile m_profile;
    CSettings m_settings;
    CLogFile m_log;
    CDbConnection m_primary;
    CDbConnection m_secondary;
    CDatabase m_db;
};
