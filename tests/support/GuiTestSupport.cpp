#include "GuiTestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTest>
#include <QtGlobal>

namespace {
const bool kWebEngineReady = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();
} // namespace

void Show(QDialog& dialog)
{
    dialog.show();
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
