/*
 * Sets up the process environment for window tests while static objects are initialised, before
 * main runs, then offers helpers to show dialogs, read lists, save pictures and run command-line
 * actions. The two constants matter for their side effects, not their values. The environment has
 * to be in place before Qt starts, because Qt and the web engine read it then.
 */
#include "GuiTestSupport.h"

#include <QTextStream>

#include "gui/app/CommandLine.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>
#include <cstdlib>

namespace {
// The desktop's per-user places (caches, data, settings, state, runtime) in a folder of the test's own,
// removed when it ends, so nothing a window test starts writes into the user's home.
QTemporaryDir* const kOwnPlaces = [] {
    auto* dir = new QTemporaryDir(QDir::tempPath() + "/tallyvane-places-XXXXXX");
    for (const char* name :
         {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = dir->filePath(QString(name).toLower());
        QDir().mkpath(path);
        // Owner-only access, which the XDG rules demand of the runtime folder.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(path));
    }
    // The lambda needs no capture, since kOwnPlaces has static storage; deleting the QTemporaryDir
    // removes the folder with its contents.
    std::atexit([] { delete kOwnPlaces; });
    return dir;
}();

const bool kWebEngineReady = [] {
    // A value already set in the environment wins over this default.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
    // No shared OpenGL context asked for: the program loads the web view late, drawn in software.
    return true;
}();
} // namespace

void Show(QDialog& dialog)
{
    dialog.show();
    // On failure QVERIFY records it and returns from Show alone, so the calling test carries on.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

QStringList Shown(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

bool SaveShot(const QImage& image, const QString& name)
{
    // Tested before the switch below, so an empty grab fails even when no pictures are kept.
    if (image.isNull()) {
        return false;
    }
    if (qEnvironmentVariableIsEmpty("TALLYVANE_SAVE_SHOTS")) {
        return true;
    }
    const QString folder = TALLYVANE_SHOTS_DIR;
    return QDir().mkpath(folder) && image.save(folder + "/" + name);
}

bool SaveShot(const QPixmap& pixmap, const QString& name)
{
    return SaveShot(pixmap.toImage(), name);
}

CActionRun RunCommandAction(const QStringList& arguments, const CAppPlaces& places, const QString& settingsFile,
                            const QString& database)
{
    CActionRun run;
    const CCommandLine line(arguments);
    if (!line.Ok() || !line.Action()) {
        // Leaves status at -1 and both texts empty.
        return run;
    }
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    const CCommandContext context{line.Parser(), places, settingsFile, database, out, err};
    run.status = line.RunAction(context);
    return run;
}
