// The main window's saved place under a real window manager (openbox on Xvfb, see run-under-wm.sh): the frame
// it draws is what the profile stores, so what comes back must be exactly what was left.

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "GuiTestSupport.h"
#include "ProgramRun.h"
#include "gui/mainwnd/MainFrame.h"

namespace {

QString Text(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The value the program writes for an outer rectangle.
std::string Stored(const QRect& r)
{
    return QString("%1,%2,%3,%4,1,0")
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height())
        .toStdString();
}

// At a fractional scale a frame's edge falls between two of the window's units, so a set rectangle may come
// back one unit off; it must not drift further.
int Slack()
{
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    return ratio == qRound(ratio) ? 0 : 1;
}

bool Near(const QRect& a, const QRect& b)
{
    const int slack = Slack();
    return qAbs(a.left() - b.left()) <= slack && qAbs(a.top() - b.top()) <= slack &&
           qAbs(a.right() - b.right()) <= slack && qAbs(a.bottom() - b.bottom()) <= slack;
}

QRect Parsed(const std::string& saved)
{
    const QStringList n = QString::fromStdString(saved).split(',');
    if (n.size() != 6)
        return QRect();
    return QRect(QPoint(n[0].toInt(), n[1].toInt()), QPoint(n[2].toInt() - 1, n[3].toInt() - 1));
}

// The frame as the platform knows it now.
QRect Outer(const QWidget& window)
{
    return window.windowHandle() ? window.geometry().marginsAdded(window.windowHandle()->frameMargins())
                                 : window.frameGeometry();
}

struct CStart
{
    QRect outer;       // the frame the window manager drew, once it settled
    std::string saved; // the value written at close
};

// One start of the program on the folder's profile and database: shown, framed, then the test's own doing,
// then closed as a user closes it.
CStart OneStart(const CTempDir& dir, const std::string& database,
                const std::function<void(CMainFrame&)>& beforeClose = {})
{
    CStart start;
    CProgramRun run(dir, database);
    if (!run.app->InitInstance())
        return start;
    CMainFrame& frame = *run.app->MainFrame();
    if (!QTest::qWaitForWindowExposed(&frame))
        return start;
    // Framed: openbox has reparented the window and told its margins.
    if (!QTest::qWaitFor([&] { return Outer(frame).size() != frame.geometry().size(); }, 5000))
        return start;
    // Settled: the same outer rectangle over a few event-loop turns.
    QRect last;
    for (int same = 0, turns = 0; same < 5 && turns < 200; ++turns) {
        QTest::qWait(20);
        same = Outer(frame) == last ? same + 1 : 0;
        last = Outer(frame);
    }
    if (beforeClose)
        beforeClose(frame);
    const QRect shown = Outer(frame).adjusted(-2, -2, 2, 2);
    SaveShot(QGuiApplication::primaryScreen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()),
             "wm-main-window.png");
    start.outer = Outer(frame);
    frame.close();
    start.saved = run.app->Profile().GetString("Init", "MainWinPos", "");
    return start;
}

} // namespace

class WindowPlacementTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fourStartsFindTheSameRectangle();
    void closedMaximisedComesBackAtItsLastNormalRectangle();
    void tooLargeIsFittedToTheScreen();
};

void WindowPlacementTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
}

void WindowPlacementTest::fourStartsFindTheSameRectangle()
{
    CTempDir dir;
    const std::string database = FreshDatabase(dir);
    const CStart first = OneStart(dir, database);
    QVERIFY(!first.saved.empty());
    QCOMPARE(first.saved, Stored(first.outer));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(first.outer), qPrintable(Text(first.outer)));
    for (int start = 2; start <= 4; ++start) {
        const CStart next = OneStart(dir, database);
        QVERIFY2(next.outer == first.outer,
                 qPrintable(QString("start %1: %2, first %3").arg(start).arg(Text(next.outer), Text(first.outer))));
        QCOMPARE(next.saved, first.saved);
    }
}

void WindowPlacementTest::closedMaximisedComesBackAtItsLastNormalRectangle()
{
    CTempDir dir;
    const std::string database = FreshDatabase(dir);
    const QRect normal(120, 90, 900, 640);
    {
        CQtProfile profile(CProgramRun::ProfileFile(dir));
        profile.SetString("Init", "MainWinPos", Stored(normal));
    }
    const CStart maximised = OneStart(dir, database, [](CMainFrame& frame) {
        frame.showMaximized();
        QVERIFY(QTest::qWaitFor([&] { return frame.isMaximized(); }, 5000));
        QTest::qWait(200);
    });
    QVERIFY2(maximised.saved.substr(maximised.saved.size() - 4) == ",1,0", maximised.saved.c_str());
    QVERIFY2(Near(Parsed(maximised.saved), normal), maximised.saved.c_str());

    bool wasMaximised = true;
    const CStart next = OneStart(dir, database, [&](CMainFrame& frame) { wasMaximised = frame.isMaximized(); });
    QVERIFY(!wasMaximised);
    QVERIFY2(Near(next.outer, normal), qPrintable(Text(next.outer)));
}

void WindowPlacementTest::tooLargeIsFittedToTheScreen()
{
    // Run once as it is and once at QT_SCALE_FACTOR=1.5, where the screen is smaller in the window's units.
    CTempDir dir;
    const std::string database = FreshDatabase(dir);
    {
        CQtProfile profile(CProgramRun::ProfileFile(dir));
        profile.SetString("Init", "MainWinPos", Stored(QRect(40, 30, 1700, 1100)));
    }
    const CStart start = OneStart(dir, database);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(start.outer), qPrintable(Text(start.outer) + " on " + Text(screen)));
    QVERIFY2(start.outer.width() >= screen.width() * 9 / 10 && start.outer.height() >= screen.height() * 9 / 10,
             qPrintable(Text(start.outer)));
    // What is saved comes back as it is.
    const CStart next = OneStart(dir, database);
    QVERIFY2(next.outer == start.outer, qPrintable(Text(next.outer) + " after " + Text(start.outer)));
}

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
