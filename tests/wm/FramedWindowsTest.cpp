// The main window's lists, panes, tooltips and article window as a user meets them on a desktop (openbox on
// Xvfb, see run-under-wm.sh). With TALLYVANE_SAVE_SHOTS set each case also keeps a picture of the screen.

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "gui/dialogs/LinkLabel.h"
#include "gui/mainwnd/ButtonBar.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/views/ChildFrame.h"
#include "gui/views/Documents.h"
#include "gui/views/RowListView.h"

namespace {

// geometry() leaves out the frame: 1200x640 at 60,60 with margins of 20 above and 1 on the other
// sides becomes 1202x661 at 59,40. windowHandle() is null until the native window exists, so show
// the window first.
QRect Outer(QWidget& window)
{
    return window.geometry().marginsAdded(window.windowHandle()->frameMargins());
}

// The screen round a window, frame included, as the window manager shows it.
bool Shot(QWidget& window, const QString& name)
{
    // Lets pending repaints reach the screen, which is what grabWindow(0) copies, so a tooltip
    // lying over the window is in the picture too.
    QTest::qWait(150);
    const QRect outer = Outer(window).adjusted(-2, -2, 2, 2);
    return SaveShot(
        QGuiApplication::primaryScreen()->grabWindow(0, outer.x(), outer.y(), outer.width(), outer.height()), name);
}

// Member order matters: fx must exist before frame takes its services, and headlines and view come
// out of frame. Destruction runs the other way, so the frame goes before its fixture.
struct CFramed
{
    CGuiFixture fx;
    CMainFrame frame{fx.services};
    CChildFrame* headlines = frame.OpenDocument("Tallyvane");
    CRowListView* view = qobject_cast<CRowListView*>(headlines->View());

    CFramed()
    {
        const char* symbols[] = {"IBM", "IBM", "MSFT", "ORCL", "SAP"};
        for (int i = 0; i < 5; ++i) {
            CListRow row{symbols[i],
                         "9:3" + std::to_string(i) + "AM",
                         "Headline number " + std::to_string(i) + " about the quarter",
                         "Reuters",
                         i % 7,
                         "http://127.0.0.1:1/news/" + std::to_string(i) + ".html"};
            view->Model().AppendRow(row);
        }
        frame.setGeometry(60, 60, 1200, 640);
        frame.show();
    }

    // Call it before using the window: the margins stay null until the window manager has framed
    // it. It returns a bool because a QVERIFY failing in the constructor would leave only the
    // constructor, and the test would go on.
    bool Framed()
    {
        return QTest::qWaitForWindowActive(&frame) &&
               QTest::qWaitFor([&] { return !frame.windowHandle()->frameMargins().isNull(); }, 5000);
    }
};

} // namespace

class FramedWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void aClickedRowIsHighlightedToTheEdgeWithAFocusFrame();
    void theJobPaneAndThePressedRun();
    void tooltipsOnTheBarAndTheMenus();
    void anArticleComesToTheFront();
    void aFailedOpenerSaysSo();
};

void FramedWindowsTest::aClickedRowIsHighlightedToTheEdgeWithAFocusFrame()
{
    CFramed w;
    QVERIFY(w.Framed());
    // rowViewportPosition gives viewport coordinates, so the clicks go to the viewport. The second
    // click must move the selection off row 1, not add to it.
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, QPoint(300, w.view->rowViewportPosition(1) + 5));
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, QPoint(300, w.view->rowViewportPosition(3) + 5));
    QTRY_VERIFY(w.view->selectionModel()->isRowSelected(3, QModelIndex()));
    QVERIFY(!w.view->selectionModel()->isRowSelected(1, QModelIndex()));
    QVERIFY(Shot(w.frame, "wm-selection-strip.png"));
}

void FramedWindowsTest::theJobPaneAndThePressedRun()
{
    CFramed w;
    QVERIFY(w.Framed());
    w.frame.ShowJobState(true, "Technology");
    QTRY_COMPARE(w.frame.findChild<QLabel*>("statusPane3")->text(), QString("Running: Technology"));
    auto* run = w.frame.ButtonBar().findChild<QPushButton*>("runButton");
    // A running job shows the button pressed but leaves it enabled.
    QVERIFY(run->isChecked() && run->isEnabled());
    QVERIFY(Shot(w.frame, "wm-job-pane.png"));
}

void FramedWindowsTest::tooltipsOnTheBarAndTheMenus()
{
    CFramed w;
    QVERIFY(w.Framed());
    auto* view = w.frame.ButtonBar().findChild<QPushButton*>("viewIndustriesButton");
    QTest::mouseMove(view, view->rect().center());
    // Sent by hand, so the test need not wait for the hover delay.
    QHelpEvent help(QEvent::ToolTip, view->rect().center(), view->mapToGlobal(view->rect().center()));
    QApplication::sendEvent(view, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("Open the list of industries"));
    QVERIFY(Shot(w.frame, "wm-tooltip-button.png"));
    QToolTip::hideText();
}

void FramedWindowsTest::anArticleComesToTheFront()
{
    CFramed w;
    QVERIFY(w.Framed());
    w.frame.OpenArticle("http://127.0.0.1:1/first.html");
    CChildFrame* web = w.frame.ActiveChild();
    QVERIFY(web && web->Template().DocName() == "Web");
    // With the web child still active, the last comparison would hold even if nothing were raised.
    // The second article must reuse that child, not open another.
    w.frame.MdiArea()->setActiveSubWindow(w.headlines);
    QCOMPARE(w.frame.ActiveChild(), w.headlines);
    w.frame.OpenArticle("http://127.0.0.1:1/second.html");
    QCOMPARE(w.frame.ActiveChild(), web);
    QVERIFY(Shot(w.frame, "wm-article-front.png"));
}

void FramedWindowsTest::aFailedOpenerSaysSo()
{
    QWidget window;
    window.setWindowTitle("Link");
    window.resize(300, 80);
    auto* link = new CLinkLabel(&window);
    link->setText("Send Email to Corbanek");
    link->move(20, 20);
    link->Attach();
    link->SetLinkTarget("mailto:support@example.com");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString saved = CLinkLabel::s_opener;
    // "false" is the standard command that only exits with a failure status.
    CLinkLabel::s_opener = "false";
    QString shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped first, because the waits below run the event loop and would enter this
            // handler again for the same box. The inactive timer also tells the test that the box
            // appeared.
            watch.stop();
            shown = box->text();
            if (!QTest::qWaitFor([&] { return !box->windowHandle()->frameMargins().isNull(); }, 3000))
                qWarning("the message box was not framed");
            Shot(*box, "wm-open-failed.png");
            box->accept();
        }
    });
    // Started before the click, since a modal box can hold mouseClick in its own event loop until
    // something closes it.
    watch.start(20);
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QTRY_VERIFY(!watch.isActive());
    // Restored before the last checks, since a failing QVERIFY leaves the function at once.
    CLinkLabel::s_opener = saved;
    QVERIFY(shown.startsWith("Unable to open hyperlink:"));
    QVERIFY(!link->Visited());
}

QTEST_MAIN(FramedWindowsTest)
#include "FramedWindowsTest.moc"
