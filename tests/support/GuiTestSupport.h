#pragma once

// Shared by the window tests. Linked into every one of them: before the test's QApplication exists, Qt
// WebEngine is told to share OpenGL contexts and, as root, to run Chromium without its sandbox.

#include <QString>
#include <QStringList>

struct CAppPlaces;
class QDialog;
class QImage;
class QListWidget;
class QPixmap;
class QString;

// Shows a dialog without its modal loop, so a test can drive it, and waits until it is on screen.
void Show(QDialog& dialog);
// The texts of a list's rows, top to bottom.
QStringList Shown(QListWidget* list);
// A picture of a window for a person to look at: false when the grab is empty. It is written to the build
// tree's tests/shots folder only when TALLYVANE_SAVE_SHOTS is set (then false when it cannot be written).
bool SaveShot(const QImage& image, const QString& name);
bool SaveShot(const QPixmap& pixmap, const QString& name);

// A display-free command-line action run as main() would run it, on the given settings file and database.
struct CActionRun
{
    int status = -1; // -1 when the arguments name no action
    QString out;
    QString err;
};
CActionRun RunCommandAction(const QStringList& arguments, const CAppPlaces& places, const QString& settingsFile,
                            const QString& database);
