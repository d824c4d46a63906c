// The settings dialogs as a window manager frames them (openbox on Xvfb, see run-under-wm.sh): the ones made
// without a close box get none, and every caption fits its title bar.

#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "gui/dialogs/AboutDlg.h"
#include "gui/dialogs/CustomListDlg.h"
#include "gui/dialogs/DialogSupport.h"
#include "gui/dialogs/NewsSourceDlg.h"
#include "gui/dialogs/NotificationDlg.h"
#include "gui/dialogs/OptionsDlg.h"
#include "gui/dialogs/QuickStartDlg.h"

namespace {

// What the window manager lets the user do with the window (_NET_WM_ALLOWED_ACTIONS), as xprop prints it.
QString AllowedActions(QWidget& window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "_NET_WM_ALLOWED_ACTIONS"});
    if (!xprop.waitForFinished(5000))
        return QString();
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

// The window's _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status (hexadecimal).
QStringList MotifHints(QWidget& window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "_MOTIF_WM_HINTS"});
    if (!xprop.waitForFinished(5000))
        return {};
    const QString text = QString::fromLatin1(xprop.readAllStandardOutput());
    QStringList values = text.section('=', 1).split(',', Qt::SkipEmptyParts);
    for (QString& value : values)
        value = value.trimmed().remove("0x");
    return values;
}

QRect Outer(QWidget& window)
{
    return window.geometry().marginsAdded(window.windowHandle()->frameMargins());
}

constexpr uint kMwmHintsFunctions = 1;
constexpr uint kMwmFuncMinimize = 8;
constexpr uint kMwmFuncMaximize = 16;
constexpr uint kMwmFuncClose = 32;

using DialogFactory = std::function<QDialog*(CGuiServices&)>;

} // namespace

Q_DECLARE_METATYPE(DialogFactory)

class DialogFramesTest : public QObject
{
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
};

void DialogFramesTest::frames_data()
{
    QTest::addColumn<DialogFactory>("make");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<QString>("shot");
    QTest::newRow("Notification") << DialogFactory([](CGuiServices& s) { return new CNotificationDlg(s); }) << false
                                  << "dlg-notification-wm.png";
    QTest::newRow("Custom Security List")
        << DialogFactory([](CGuiServices& s) { return new CCustomListDlg(s); }) << false << "dlg-custom-wm.png";
    QTest::newRow("News Source") << DialogFactory([](CGuiServices& s) { return new CNewsSourceDlg(s); }) << false
                                 << "dlg-newssource-wm.png";
    QTest::newRow("About") << DialogFactory([](CGuiServices& s) { return new CAboutDlg(s); }) << false
                           << "dlg-about-wm.png";
    QTest::newRow("Options") << DialogFactory([](CGuiServices& s) { return new COptionsDlg(s); }) << true
                             << "dlg-options-wm.png";
    QTest::newRow("Quick Start") << DialogFactory([](CGuiServices& s) { return new CQuickStartDlg(s); }) << true
                                 << "dlg-quickstart-wm.png";
}

void DialogFramesTest::frames()
{
    QFETCH(DialogFactory, make);
    QFETCH(bool, closeBox);
    QFETCH(QString, shot);
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    CGuiFixture fx;
    std::unique_ptr<QDialog> dialog(make(fx.services));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Framed round the dialog's own size.
    QTRY_VERIFY(!dialog->windowHandle()->frameMargins().isNull() && dialog->width() > 1);
    QTRY_VERIFY(AllowedActions(*dialog).contains("_NET_WM_ACTION_MOVE"));
    QTest::qWait(100);
    const QRect outer = Outer(*dialog).adjusted(-4, -4, 4, 4);
    QVERIFY(SaveShot(
        QGuiApplication::primaryScreen()->grabWindow(0, outer.x(), outer.y(), outer.width(), outer.height()), shot));
    const QString actions = AllowedActions(*dialog);
    // The Motif hints say which buttons the frame may draw. openbox keeps its close, iconify and maximise
    // buttons whatever they say (its choice); window managers that follow them draw none.
    const QStringList hints = MotifHints(*dialog);
    QVERIFY2(hints.size() == 5, qPrintable(hints.join(",")));
    bool ok = false;
    const uint flags = hints[0].toUInt(&ok, 16);
    const uint functions = hints[1].toUInt(nullptr, 16);
    QVERIFY(ok && (flags & kMwmHintsFunctions));
    QCOMPARE(bool(functions & kMwmFuncClose), closeBox);
    QVERIFY(!(functions & (kMwmFuncMinimize | kMwmFuncMaximize)));
    QVERIFY(actions.contains("_NET_WM_ACTION_MOVE"));
    // The caption is not cut.
    QVERIFY2(Outer(*dialog).width() >= CaptionWidth(*dialog),
             qPrintable(QString("%1 < %2").arg(Outer(*dialog).width()).arg(CaptionWidth(*dialog))));
}

QTEST_MAIN(DialogFramesTest)
#include "DialogFramesTest.moc"
