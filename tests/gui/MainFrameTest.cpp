/*
 * Exercises the main window as a whole: status panes, menus, bar rows, child windows, keyboard
 * handling, commands and the stored window position. Each test builds a CMainFrame on the services
 * of a CGuiFixture, whose fakes record prompts, posted messages and the wait cursor. Where a
 * setting must survive a restart, a second frame is built on the same fixture. Which menu bar
 * shows depends on the document windows opened, so tests of the headline menu open "Tallyvane"
 * first. Commands that open a modal dialog are answered by a zero timer queued beforehand, as the
 * triggering call returns only when the dialog closes.
 */
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <httplib.h>
#include <thread>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "core/app/JobCodes.h"
#include "gui/mainwnd/ButtonBar.h"
#include "gui/mainwnd/CustomBar.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/mainwnd/MainWinPos.h"
#include "gui/mainwnd/NotifyBar.h"
#include "gui/views/ChildFrame.h"
#include "gui/views/Documents.h"
#include "gui/views/RowListView.h"

namespace {

// The titles keep their "&" markers, so the tests compare mnemonics too.
QStringList MenuBarTitles(CMainFrame& frame)
{
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    return titles;
}

// A menu as "title: item | item | - | ...".
QString MenuText(QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QString("-") : action->text());
    return menu->title() + ": " + items.join(" | ");
}

// Null when no tool bar has that object name.
QToolBar* Row(CMainFrame& frame, const char* name)
{
    return frame.findChild<QToolBar*>(name);
}

} // namespace

class MainFrameTest : public QObject
{
    Q_OBJECT
private slots:
    void statusPanes();
    void menuPromptThenLastStatus_data();
    void menuPromptThenLastStatus();
    void viewCommandsShowHideAndRemember_data();
    void viewCommandsShowHideAndRemember();
    void statusBarCommandInBothMenus();
    void barRowsInOrder();
    void menusAsBuilt();
    void menuBarFollowsActiveWindow();
    void windowMenuListsAndActivatesWindows();
    void childWindowsMaximisedWithoutSystemMenu();
    void newWindowAndCloseDocument();
    void fileNewOffersTheTemplates();
    void acceleratorsWithoutHandlerAreDisabled();
    void menuItemsShowTheirPromptWhole();
    void copyTakesTheSelectedRows();
    void tabGoesThroughTheBarsAndTheListAndOut();
    void anArticleBringsItsWindowToTheFront();
    void runAndClearKeys();
    void clearOldNews_data();
    void clearOldNews();
    void clearOldNewsOnASharedStoreSaysItIsEveryones();
    void windowPosition_data();
    void windowPosition();
    void savePositionOnClose();
    void statusTipsGoToPane0();
    void commandsOpenTheirDialogs_data();
    void commandsOpenTheirDialogs();
    void checkForUpdate();
    void screenshot();
};

// Covers the three panes without showing the window: their widths, the text set into each, the
// length limit and the reading of bytes.
void MainFrameTest::statusPanes()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    QCOMPARE(frame.findChild<QLabel*>("statusPane0")->width(), 180);
    QCOMPARE(frame.findChild<QLabel*>("statusPane1")->width(), 80);
    QCOMPARE(frame.findChild<QLabel*>("statusPane2")->width(), 140);

    frame.SetStatusTextF("%d Sectors Found", 9);
    frame.SetPaneText(1, "IBM");
    frame.SetPaneText(2, "12 pages");
    // Pane 0 shows the message behind one blank, while LastStatusMessage returns it without.
    QCOMPARE(frame.PaneText(0), QString(" 9 Sectors Found"));
    QCOMPARE(frame.LastStatusMessage(), QString("9 Sectors Found"));
    QCOMPARE(frame.PaneText(1), QString("IBM"));
    QCOMPARE(frame.PaneText(2), QString("12 pages"));

    // The 256-character field keeps 255.
    frame.SetStatusTextF("%s", std::string(300, 'x').c_str());
    QCOMPARE(frame.LastStatusMessage().size(), 255);

    // Status and pane texts read bytes by the lists' rule: Windows-1252 punctuation, valid UTF-8 as it is.
    frame.SetStatusText("\x93Quoted\x94 \x80"
                        "5");
    // The bytes 0x93, 0x94 and 0x80 are the curly quotes and the euro sign in Windows-1252. The
    // literal above is split before the 5 because "\x805" would be read as one longer escape.
    QCOMPARE(frame.LastStatusMessage(), QString::fromUtf8("\u201CQuoted\u201D \u20AC5"));
    // These three bytes are valid UTF-8 for a single character, U+FFFD, so they must not be taken
    // for three Windows-1252 ones.
    frame.SetPaneText(1, "\xEF\xBF\xBD");
    QCOMPARE(frame.PaneText(1), QString(QChar::ReplacementCharacter));
}

// The expected texts begin with the blank that pane 0 puts in front. A command without a prompt
// therefore leaves a lone blank, as the quick start row shows.
void MainFrameTest::menuPromptThenLastStatus_data()
{
    QTest::addColumn<int>("menuId");
    QTest::addColumn<int>("commandId");
    QTest::addColumn<QString>("pane0");
    QTest::newRow("custom list") << int(CMainFrame::kMenuHeadline) << int(Cmd::kCustomList)
                                 << " Create your own security list";
    QTest::newRow("clear old news") << int(CMainFrame::kMenuHeadline) << int(Cmd::kClearOldNews)
                                    << " Remove all headlines from database";
    QTest::newRow("view notify") << int(CMainFrame::kMenuHeadline) << int(Cmd::kViewNotify)
                                 << " Show or hide notification headlines";
    QTest::newRow("update") << int(CMainFrame::kMenuHeadline) << int(Cmd::kCheckForUpdate)
                            << " Check Corbanek For Updated Version";
    QTest::newRow("exit") << int(CMainFrame::kMenuHeadline) << int(Cmd::kAppExit)
                          << " Quit the application; prompts to save documents";
    QTest::newRow("copy") << int(CMainFrame::kMenuHeadline) << int(Cmd::kEditCopy)
                          << " Copy the selection and put it on the Clipboard";
    QTest::newRow("tile") << int(CMainFrame::kMenuHeadline) << int(Cmd::kWindowTile)
                          << " Arrange windows as non-overlapping tiles";
    QTest::newRow("quick start has none") << int(CMainFrame::kMenuHeadline) << int(Cmd::kQuickStart) << " ";
    QTest::newRow("about, main menu") << int(CMainFrame::kMenuMain) << int(Cmd::kAppAbout)
                                      << " Display program information, version number and copyright";
    QTest::newRow("status bar, main menu")
        << int(CMainFrame::kMenuMain) << int(Cmd::kViewStatusBar) << " Show or hide the status bar";
}

// Hovering over a menu item puts its prompt into pane 0, and closing the menu brings the last
// status message back. The message itself must not be overwritten by the prompt.
void MainFrameTest::menuPromptThenLastStatus()
{
    QFETCH(int, menuId);
    QFETCH(int, commandId);
    QFETCH(QString, pane0);
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    // The headline menu bar comes only with a "Tallyvane" window; without one the frame keeps the
    // main menu.
    if (menuId == CMainFrame::kMenuHeadline)
        frame.OpenDocument("Tallyvane");
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.CurrentMenu(), menuId);
    frame.SetStatusText("Gathering Sectors");

    QAction* item = frame.MenuItem(menuId, commandId);
    QVERIFY(item);
    // The action's parent is the popup menu that holds it, which gives the menu to open.
    QMenu* menu = qobject_cast<QMenu*>(item->parent());
    QVERIFY(menu);
    // Opens the popup from the menu bar as a user would. The mouse move below then makes the item
    // the hovered one, which is what brings up the prompt.
    frame.menuBar()->setActiveAction(menu->menuAction());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseMove(menu, menu->actionGeometry(item).center());
    QTRY_COMPARE(frame.PaneText(0), pane0);
    // The prompt goes to the pane's label and not to QStatusBar's temporary message, which would
    // hide the panes.
    QVERIFY(frame.statusBar()->currentMessage().isEmpty());

    menu->hide();
    QCOMPARE(frame.PaneText(0), QString(" Gathering Sectors"));
    QCOMPARE(frame.LastStatusMessage(), QString("Gathering Sectors"));
}

// The value column is the key under "DlgBar" in the profile. It differs from the menu's wording
// for the News command, which is stored as "Buttons".
void MainFrameTest::viewCommandsShowHideAndRemember_data()
{
    QTest::addColumn<int>("commandId");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("value");
    QTest::newRow("News") << int(Cmd::kViewNews) << "buttonBarRow"
                          << "Buttons";
    QTest::newRow("Notify") << int(Cmd::kViewNotify) << "notifyBarRow"
                            << "Notify";
    QTest::newRow("Custom") << int(Cmd::kViewCustom) << "customBarRow"
                            << "Custom";
}

// Each bar is hidden, shown and hidden again through its menu item, with the profile checked after
// the first two steps. A second frame then has to come up with only that bar hidden.
void MainFrameTest::viewCommandsShowHideAndRemember()
{
    QFETCH(int, commandId);
    QFETCH(QString, row);
    QFETCH(QString, value);
    const std::string name = value.toStdString();
    const QStringList rows{"customBarRow", "notifyBarRow", "buttonBarRow"};
    // Declared outside the inner block because both frames need the same profile: the first writes
    // it and the second reads it.
    CGuiFixture fx;
    {
        CMainFrame frame(fx.services);
        frame.OpenDocument("Tallyvane");
        frame.RestoreBarsFromProfile();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QAction* item = frame.MenuItem(CMainFrame::kMenuHeadline, commandId);
        QVERIFY(item->isCheckable() && item->isChecked());

        item->trigger();
        QVERIFY(!item->isChecked());
        // The default of -1 tells a stored 0 from a key that was never written.
        QCOMPARE(fx.qtProfile.GetInt("DlgBar", name, -1), 0);
        for (const QString& other : rows)
            QCOMPARE(Row(frame, other.toLatin1())->isVisible(), other != row);

        item->trigger();
        QVERIFY(item->isChecked());
        QCOMPARE(fx.qtProfile.GetInt("DlgBar", name, -1), 1);
        QVERIFY(Row(frame, row.toLatin1())->isVisible());

        // Leaves the bar hidden when the frame goes, so the next start has something other than
        // the default to restore.
        item->trigger();
    }
    // The next start.
    CMainFrame frame(fx.services);
    frame.OpenDocument("Tallyvane");
    // Must run before the checks below: it is what applies the stored switches to the new frame.
    frame.RestoreBarsFromProfile();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    for (const QString& other : rows)
        QCOMPARE(Row(frame, other.toLatin1())->isVisible(), other != row);
    // The check marks have to match the restored bars as well, not just the bars themselves.
    for (int id : {Cmd::kViewNews, Cmd::kViewNotify, Cmd::kViewCustom})
        QCOMPARE(frame.MenuItem(CMainFrame::kMenuHeadline, id)->isChecked(), id != commandId);
}

// The two menus have an action each for the same command. Triggering either one must change the
// check mark on both, also on the one in the menu not in use.
void MainFrameTest::statusBarCommandInBothMenus()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QAction* main = frame.MenuItem(CMainFrame::kMenuMain, Cmd::kViewStatusBar);
    QAction* headline = frame.MenuItem(CMainFrame::kMenuHeadline, Cmd::kViewStatusBar);
    QVERIFY(main->isChecked() && headline->isChecked());
    main->trigger();
    QVERIFY(!frame.statusBar()->isVisible());
    QVERIFY(!main->isChecked() && !headline->isChecked());
    headline->trigger();
    QVERIFY(frame.statusBar()->isVisible());
    QVERIFY(main->isChecked() && headline->isChecked());
}

// The rows stand one below the other, Custom, Notify, then buttons, with the document area under
// them. They can't be moved or floated, so this order holds.
void MainFrameTest::barRowsInOrder()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QToolBar* custom = Row(frame, "customBarRow");
    QToolBar* notify = Row(frame, "notifyBarRow");
    QToolBar* buttons = Row(frame, "buttonBarRow");
    QVERIFY(custom && notify && buttons);
    QVERIFY(custom->geometry().bottom() < notify->geometry().top());
    QVERIFY(notify->geometry().bottom() < buttons->geometry().top());
    // QRect::bottom() is the last row inside the rectangle. The + 1 lets it be equal to the
    // central widget's top but no greater.
    QVERIFY(buttons->geometry().bottom() < frame.centralWidget()->geometry().top() + 1);
    for (QToolBar* bar : {custom, notify, buttons}) {
        QVERIFY(!bar->isMovable() && !bar->isFloatable());
        QCOMPARE(frame.toolBarArea(bar), Qt::TopToolBarArea);
    }
    QVERIFY(custom->isAncestorOf(&frame.CustomBar()));
    QVERIFY(notify->isAncestorOf(&frame.NotifyBar()));
    QVERIFY(buttons->isAncestorOf(&frame.ButtonBar()));
    // Building the frame registers the bars' lists with the shared list registry, so code that
    // knows only the registry reaches the same objects.
    QCOMPARE(fx.guiLists.NotifyList(), &frame.NotifyBar().List());
    QCOMPARE(fx.guiLists.CustomList(), &frame.CustomBar().List());
}

// Pins the full text of both menu bars, including order, separators, mnemonics and the shortcut
// behind the tab. A change to a menu has to be repeated here.
void MainFrameTest::menusAsBuilt()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    QStringList main, headline;
    // PopupMenu returns null past the last menu, which ends the loop.
    for (int i = 0; frame.PopupMenu(CMainFrame::kMenuMain, i); ++i)
        main << MenuText(frame.PopupMenu(CMainFrame::kMenuMain, i));
    for (int i = 0; frame.PopupMenu(CMainFrame::kMenuHeadline, i); ++i)
        headline << MenuText(frame.PopupMenu(CMainFrame::kMenuHeadline, i));
    QCOMPARE(main, QStringList({"&File: Import &Directory... | &Import Custom List... | &Export Custom List... | "
                                "Export &History... | - | E&xit",
                                "&View: &History | - | &Status Bar", "&Help: &About Zellick..."}));
    QCOMPARE(headline, QStringList({
                           "&File: &Close | - | Import &Directory... | &Import Custom List... | &Export Custom "
                           "List... | Export &History... | - | E&xit",
                           "&Edit: &Undo\tCtrl+Z | - | Cu&t\tCtrl+X | &Copy\tCtrl+C | &Paste\tCtrl+V",
                           "&View: Custom | Notify | News | - | &History | - | &Status Bar",
                           "&Window: &New Window | &Cascade | &Tile",
                           "&Options: Custom... | News Source... | &Headline Sources... | &Notification... | - | "
                           "Clear Old News... | - | Options...",
                           "&Help: &About Tallyvane... | Quick Start Guide... | Check For Update",
                       }));
}

// Only a "Tallyvane" window switches to the headline menus. The other kinds tried here keep
// whatever menu was in use before, and with no window left the main menu returns.
void MainFrameTest::menuBarFollowsActiveWindow()
{
    const QStringList mainTitles{"&File", "&View", "&Help"};
    const QStringList headlineTitles{"&File", "&Edit", "&View", "&Window", "&Options", "&Help"};
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(MenuBarTitles(frame), mainTitles);

    CChildFrame* headline = frame.OpenDocument("Tallyvane");
    QCOMPARE(MenuBarTitles(frame), headlineTitles);
    CChildFrame* sector = frame.OpenDocument("Sector");
    QCOMPARE(frame.ActiveChild(), sector);
    QCOMPARE(MenuBarTitles(frame), headlineTitles); // kept from the window active before

    // The sector window is still open, so its inherited headline menus stay although the window
    // they came from is gone.
    headline->close();
    QCOMPARE(MenuBarTitles(frame), headlineTitles);
    sector->close();
    QCOMPARE(MenuBarTitles(frame), mainTitles); // no window left

    // The same kind of inheritance seen from the other side: opened after the reset, this window
    // keeps the main menu.
    frame.OpenDocument("Security");
    QCOMPARE(MenuBarTitles(frame), mainTitles);
    frame.OpenDocument("Tallyvane");
    QCOMPARE(MenuBarTitles(frame), headlineTitles);
}

// Opens one window of each template and checks that it fills the frame and has no window buttons
// or system menu of its own.
void MainFrameTest::childWindowsMaximisedWithoutSystemMenu()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QStringList names{"Web", "Sector", "Industry", "Security", "Tallyvane"};
    for (const QString& name : names) {
        CChildFrame* child = frame.OpenDocument(name);
        QVERIFY(child);
        QCOMPARE(child->Template().DocName(), name);
        QVERIFY(child->isMaximized());
        QVERIFY(!child->systemMenu());
        QVERIFY(!(child->windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // The 1 is the document's number, and each template counts separately, so all five windows
        // end in 1.
        QCOMPARE(child->windowTitle(), name + "1");
        QCOMPARE(frame.ActiveChild(), child);
        // Waited for because the frame's title may follow the active window a little later.
        QTRY_COMPARE(frame.windowTitle(), "Corbanek Tallyvane - [" + name + "1]");
        QCOMPARE(frame.FindOpenView(name), child->View());
    }
    // Compares class names as text, so renaming a view class breaks this test without a compile
    // error.
    QCOMPARE(frame.FindOpenView("Tallyvane")->metaObject()->className(), "CRowListView");
    QCOMPARE(frame.FindOpenView("Sector")->metaObject()->className(), "ViewSectorList");
    QCOMPARE(frame.FindOpenView("Industry")->metaObject()->className(), "ViewIndustryList");
    QCOMPARE(frame.FindOpenView("Security")->metaObject()->className(), "ViewSecurityList");
    QCOMPARE(frame.FindOpenView("Web")->metaObject()->className(), "BrowseView");
    // An unknown template name gives null from both calls and opens no window.
    QVERIFY(!frame.OpenDocument("Nothing"));
    QVERIFY(!frame.FindOpenView("Nothing"));
}

void MainFrameTest::windowMenuListsAndActivatesWindows()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    CChildFrame* headlines = frame.OpenDocument("Tallyvane");
    frame.OpenDocument("Sector");
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Index 3 is the Window menu, after File, Edit and View.
    QMenu* window = frame.PopupMenu(CMainFrame::kMenuHeadline, 3);
    QVERIFY(window);
    // The list of windows is made when the menu is about to show. Sending the signal twice proves
    // that it is replaced and not appended: two windows must still give two entries.
    for (int shown = 0; shown < 2; ++shown) {
        emit window->aboutToShow();
    }
    QList<QAction*> listed;
    // The menu's fixed commands aren't checkable, so this filter leaves just the entries for
    // windows.
    for (QAction* action : window->actions())
        if (!action->isSeparator() && action->isCheckable())
            listed.append(action);
    QCOMPARE(listed.size(), 2);
    QVERIFY(listed[0]->text().startsWith("&1 Tallyvane1"));
    // The window opened last, "Sector", is the active one and carries the mark.
    QVERIFY(listed[1]->isChecked());
    listed[0]->trigger();
    QCOMPARE(frame.MdiArea()->activeSubWindow(), headlines);
    QVERIFY(headlines->isMaximized());
}

// Follows one document through a second window, tiling, closing one window and closing the
// document, checking the titles after each step.
void MainFrameTest::newWindowAndCloseDocument()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CChildFrame* first = frame.OpenDocument("Tallyvane");
    QVERIFY(frame.RunCommand(Cmd::kWindowNew));
    CChildFrame* second = frame.ActiveChild();
    QVERIFY(second != first);
    // New Window adds a view of the same document and doesn't create another.
    QCOMPARE(second->Document(), first->Document());
    // The ":1" and ":2" are added only while the document has more than one window; closing the
    // second takes the suffix away again below.
    QCOMPARE(first->windowTitle(), QString("Tallyvane1:1"));
    QCOMPARE(second->windowTitle(), QString("Tallyvane1:2"));
    QTRY_COMPARE(frame.windowTitle(), QString("Corbanek Tallyvane - [Tallyvane1:2]"));

    // Tiled windows are no longer maximised; the frame names the active one itself.
    QVERIFY(frame.RunCommand(Cmd::kWindowTile));
    QVERIFY(!first->isMaximized() && !second->isMaximized());
    // A maximised window's title stands in brackets in the frame's title. Once tiled it follows
    // without them, and the test accepts whichever window is active.
    QTRY_COMPARE(frame.windowTitle(), "Corbanek Tallyvane - " + frame.ActiveChild()->windowTitle());

    second->close();
    QCOMPARE(first->windowTitle(), QString("Tallyvane1"));
    QVERIFY(frame.RunCommand(Cmd::kWindowNew));
    QCOMPARE(frame.MdiArea()->subWindowList().size(), 2);

    // Close takes every window of the document; the next document is numbered on.
    QVERIFY(frame.RunCommand(Cmd::kFileClose));
    QVERIFY(frame.MdiArea()->subWindowList().isEmpty());
    QVERIFY(!frame.FindOpenView("Tallyvane"));
    QTRY_COMPARE(frame.windowTitle(), QString("Corbanek Tallyvane"));
    // With no document window left there is nothing to close, so the command has to be disabled.
    QVERIFY(!frame.IsCommandEnabled(Cmd::kFileClose));
    // Numbers aren't reused: the first document was 1, so the next is 2 even though the first is
    // closed.
    QCOMPARE(frame.OpenDocument("Tallyvane")->windowTitle(), QString("Tallyvane2"));
}

// Ctrl+N opens a modal list of the templates, and the one chosen there decides which kind of
// window opens.
void MainFrameTest::fileNewOffersTheTemplates()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.show();
    // The shortcut works only in an active window; being exposed isn't enough.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QStringList offered;
    QString labelled; // "&New" underlines its N and names the list, not a literal "&"
    // Runs inside the dialog's modal loop while keyClick below is still waiting. It only collects
    // what it sees, and the checks follow after the dialog has closed.
    QTimer::singleShot(0, [&] {
        auto* list = qApp->activeModalWidget()->findChild<QListWidget*>("newTypeList");
        // A label's buddy is the widget its mnemonic moves the focus to. The name stays empty when
        // no label has one, which fails the check below.
        for (QLabel* label : qApp->activeModalWidget()->findChildren<QLabel*>())
            if (label->text() == "&New" && label->buddy())
                labelled = label->buddy()->objectName();
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        // Row 3 of Web, Sector, Industry, Security, Tallyvane is Security, the kind expected at
        // the end.
        list->setCurrentRow(3);
        qobject_cast<QDialog*>(qApp->activeModalWidget())->accept();
    });
    QTest::keyClick(&frame, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(!labelled.isEmpty());
    QCOMPARE(labelled, QString("newTypeList"));
    QCOMPARE(offered, QStringList({"Web", "Sector", "Industry", "Security", "Tallyvane"}));
    QVERIFY(frame.ActiveChild());
    QCOMPARE(frame.ActiveChild()->Template().DocName(), QString("Security"));
}

// Commands that nothing handles must be refused in three places: RunCommand returns false, the
// shortcut's action is disabled, and so is the menu item.
void MainFrameTest::acceleratorsWithoutHandlerAreDisabled()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    // Without a document window Close would be disabled as well, and the last check needs it
    // enabled.
    frame.OpenDocument("Tallyvane");
    for (int id : {Cmd::kFileOpen, Cmd::kFileSave, Cmd::kFilePrint, Cmd::kEditUndo, Cmd::kEditCut, Cmd::kEditPaste,
                   Cmd::kNextPane, Cmd::kPrevPane}) {
        QVERIFY2(!frame.IsCommandEnabled(id), qPrintable(QString::number(id)));
        QVERIFY(!frame.RunCommand(id));
    }
    // Shortcut actions are named "accelerator" followed by the command id.
    QVERIFY(!frame.findChild<QAction*>(QString("accelerator%1").arg(Cmd::kFileOpen))->isEnabled());
    QVERIFY(!frame.MenuItem(CMainFrame::kMenuHeadline, Cmd::kEditUndo)->isEnabled());
    // The counterpart: a handled command in the same menu bar stays enabled.
    QVERIFY(frame.MenuItem(CMainFrame::kMenuHeadline, Cmd::kFileClose)->isEnabled());
}

// Walks through both menu bars and requires each item with a prompt to carry it as its tooltip,
// since pane 0 is too narrow for the longer ones.
void MainFrameTest::menuItemsShowTheirPromptWhole()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    int items = 0;
    for (int menuId : {CMainFrame::kMenuMain, CMainFrame::kMenuHeadline})
        for (int i = 0; QMenu* menu = frame.PopupMenu(menuId, i); ++i) {
            // A QMenu doesn't show the tooltips of its actions unless this is switched on.
            QVERIFY(menu->toolTipsVisible());
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                ++items;
                // QAction gives its text for a tooltip never set; a menu shows only one that was set.
                const QString prompt = CMainFrame::CommandPrompt(action->data().toInt());
                if (!prompt.isEmpty())
                    QCOMPARE(action->toolTip(), prompt);
            }
        }
    // Guards against passing without having looked at a single item.
    QVERIFY(items > 0);
    // Longer than pane 0 shows.
    QCOMPARE(frame.MenuItem(CMainFrame::kMenuHeadline, Cmd::kAppAbout)->toolTip(),
             QString("Display program information, version number and copyright"));
}

// Copy puts the selected row on the clipboard with tabs between the fields, both through the
// command and through Ctrl+C in a list.
void MainFrameTest::copyTakesTheSelectedRows()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    CChildFrame* child = frame.OpenDocument("Tallyvane");
    auto* view = qobject_cast<CRowListView*>(child->View());
    // The number before the address is not among the copied fields, as the expected line shows.
    CListRow row{"IBM", "9:30AM", "IBM beats estimates", "Reuters", 1, "http://127.0.0.1:8642/news/ibm/1.html"};
    view->Model().AppendRow(row);
    view->Model().AppendRow(CListRow{"MSFT", "9:31AM", "Another", "AP", 2, ""});
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    const QString line = "IBM\t9:30AM\tIBM beats estimates\tReuters\thttp://127.0.0.1:8642/news/ibm/1.html";

    QGuiApplication::clipboard()->setText("before");
    QVERIFY(!frame.IsCommandEnabled(Cmd::kEditCopy)); // nothing selected
    view->selectRow(0);
    QVERIFY(frame.IsCommandEnabled(Cmd::kEditCopy));
    // Selecting a row changes what IsCommandEnabled answers; the menu item's own state is brought
    // up to date by this call.
    frame.UpdateCommandStates();
    QVERIFY(frame.MenuItem(CMainFrame::kMenuHeadline, Cmd::kEditCopy)->isEnabled());
    QVERIFY(frame.RunCommand(Cmd::kEditCopy));
    QCOMPARE(QGuiApplication::clipboard()->text(), line);

    // Ctrl+C in the list, and in a bar's list, which has no provider column.
    QGuiApplication::clipboard()->setText("before");
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), line);
    CHeadlineListModel& notify = frame.NotifyBar().Model();
    notify.AppendRow(CListRow{"ORCL", "10:02AM", "Oracle news", "", 3, "http://127.0.0.1:8642/news/orcl/1.html"});
    QTableView* bar = frame.NotifyBar().ListView();
    bar->selectRow(0);
    bar->setFocus();
    // The bar's list has no provider column, so its line has four fields, with no empty one
    // between headline and address.
    QTest::keyClick(bar, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("ORCL\t10:02AM\tOracle news\thttp://127.0.0.1:8642/news/orcl/1.html"));
}

// Presses Tab until the focus is back where it started, recording each widget on the way. It
// proves that no list holds on to the key and that the stops come in screen order.
void MainFrameTest::tabGoesThroughTheBarsAndTheListAndOut()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    CChildFrame* child = frame.OpenDocument("Tallyvane");
    frame.resize(1300, 800);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QWidget* first = frame.CustomBar().ListView();
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QStringList order;
    QList<QWidget*> visited;
    // The limit of 40 ends the loop if the focus never gets back to the start.
    for (int press = 0; press < 40; ++press) {
        // Seeing a widget twice before the start comes round means that the focus is held there or
        // runs in a smaller circle.
        QVERIFY2(!visited.contains(QApplication::focusWidget()), qPrintable(order.join(", ")));
        visited << QApplication::focusWidget();
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
    }
    QVERIFY2(QApplication::focusWidget() == first, qPrintable(order.join(", "))); // round again, not held
    // Screen order: the Custom bar, the Notify bar, the button bar left to right, the headline list.
    const QStringList stops{frame.CustomBar().ListView()->objectName(),
                            frame.NotifyBar().ListView()->objectName(),
                            "sectorButton",
                            "viewSectorsButton",
                            "industryButton",
                            "viewIndustriesButton",
                            "securityButton",
                            "viewSecuritiesButton",
                            "runButton",
                            "stopButton",
                            "clearButton",
                            "playSoundButton",
                            child->View()->objectName()};
    int at = -1;
    // The stops must be found in this order but needn't be neighbours, so other widgets may lie
    // between them. A missing stop gives -1, which is never above the last position and so fails.
    for (const QString& stop : stops) {
        const int found = order.indexOf(stop);
        QVERIFY2(found > at, qPrintable(stop + " in " + order.join(", ")));
        at = found;
    }
}

// Only the windows are checked, not the pages, so nothing has to answer at these addresses.
void MainFrameTest::anArticleBringsItsWindowToTheFront()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OpenArticle("http://127.0.0.1:1/first.html");
    CChildFrame* web = frame.ActiveChild();
    QVERIFY(web && web->Template().DocName() == "Web");
    // The headlines come in front of it, then a second article loads into the same window and brings it back.
    CChildFrame* headlines = frame.OpenDocument("Tallyvane");
    QCOMPARE(frame.ActiveChild(), headlines);
    frame.OpenArticle("http://127.0.0.1:1/second.html");
    // The same window object comes back to the front, and the count below confirms that the second
    // article opened no window of its own.
    QCOMPARE(frame.ActiveChild(), web);
    QVERIFY(web->isMaximized());
    QCOMPARE(frame.MdiArea()->subWindowList().size(), 2);
}

// F5 and Ctrl+L post the run and clear messages, once each and in the order pressed; the fixture
// records them instead of a job thread acting on them.
void MainFrameTest::runAndClearKeys()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_F5);
    QTest::keyClick(&frame, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(fx.posted, std::vector<int>({kMsgRun, kMsgClearMainList}));
}

void MainFrameTest::clearOldNews_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps the headlines") << false;
    QTest::newRow("Yes deletes them") << true;
}

// One stored headline shows whether the deletion took place. The prompt appears either way, and
// only its answer differs between the rows.
void MainFrameTest::clearOldNews()
{
    QFETCH(bool, yes);
    CGuiFixture fx;
    QVERIFY(fx.db.Execute(Sql::kNewsInsert, {"IBM", 590, "http://127.0.0.1/a"}));
    CMainFrame frame(fx.services);
    // The fake prompter returns this at once, so no dialog opens and nothing blocks.
    fx.prompter.answer = yes;
    QVERIFY(frame.RunCommand(Cmd::kClearOldNews));
    QCOMPARE(fx.prompter.messages.size(), size_t(1));
    // The four blanks at the end are part of the text and have to match.
    QCOMPARE(fx.prompter.messages[0].first, std::string("Delete all news headlines?    "));
    QVERIFY(fx.prompter.messages[0].second == EPromptIcon::Exclamation);
    // Present after No and gone after Yes, hence the negation.
    QCOMPARE(fx.db.Exists(Sql::kNewsLookup, {"IBM", 590}), !yes);
}

// Run again on PostgreSQL (tests/CMakeLists.txt), where NEWS is every user's.
void MainFrameTest::clearOldNewsOnASharedStoreSaysItIsEveryones()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    // Answers No, so the test reads the wording without deleting anything from a store that others
    // may share.
    fx.prompter.answer = false;
    QVERIFY(frame.RunCommand(Cmd::kClearOldNews));
    QCOMPARE(fx.prompter.messages.size(), size_t(1));
    const std::string& prompt = fx.prompter.messages[0].first;
    // rfind with position 0 looks only at the beginning, so this asks whether the prompt starts
    // with these words.
    QVERIFY(prompt.rfind("Delete all news headlines", 0) == 0);
    // Checks both directions: "everyone" must appear on PostgreSQL and must not appear on any
    // other store.
    QCOMPARE(prompt.find("everyone") != std::string::npos, OnPostgres());
}

// The first four numbers are left, top, right and bottom, not a size: 30,40,630,540 gives a window
// of 600 by 500 at 30,40. The applied column says whether Restore accepts the text at all, and
// fewer than six numbers is refused.
void MainFrameTest::windowPosition_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QRect>("expected"); // null: anywhere wholly on the primary screen
    QTest::newRow("six numbers") << "30,40,630,540,1,0" << true << QRect(30, 40, 600, 500);
    QTest::newRow("full form numbers") << "30,40,630,540,3,2" << true << QRect(30, 40, 600, 500);
    QTest::newRow("four numbers") << "30,40,530,440" << false << QRect();
    QTest::newRow("not numbers") << "a,b,c,d,e,f" << false << QRect();
    QTest::newRow("empty") << "" << false << QRect();
    // Accepted, but moved: a position that can't be seen has to end up on the primary screen.
    QTest::newRow("off every screen") << "5000,5000,5600,5500,1,0" << true << QRect();
    QTest::newRow("minimised") << "-32000,-32000,-31840,-31972,1,0" << true << QRect();
    QTest::newRow("larger than the screen") << "10,10,3000,2500,1,0" << true << QRect();
}

void MainFrameTest::windowPosition()
{
    QFETCH(QString, stored);
    QFETCH(bool, applied);
    QFETCH(QRect, expected);
    CGuiFixture fx;
    fx.qtProfile.SetString("Init", "MainWinPos", stored.toStdString());
    CMainFrame frame(fx.services);
    // A known place to start from, so that a refused text can be shown to have left the window
    // alone.
    frame.setGeometry(60, 70, 500, 450);

    QCOMPARE(CMainWinPos(fx.qtProfile).Restore(&frame, true), applied);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    if (!applied)
        QCOMPARE(frame.geometry(), QRect(60, 70, 500, 450));
    else if (!expected.isNull())
        QCOMPARE(frame.frameGeometry(), expected);
    else {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // For the rows without an exact result any place will do, provided the whole frame fits on
        // the screen; the numbers are printed when it doesn't.
        QVERIFY2(screen.contains(frame.frameGeometry()), qPrintable(QString("%1,%2 %3x%4")
                                                                        .arg(frame.frameGeometry().x())
                                                                        .arg(frame.frameGeometry().y())
                                                                        .arg(frame.width())
                                                                        .arg(frame.height())));
        // A lower limit, so that the minimised row, whose stored size is just 160 by 28, comes
        // back as a usable window.
        QVERIFY(frame.width() >= 200 && frame.height() >= 150);
    }
}

// Closing the frame writes its position, and a new frame on the same profile has to come up in
// exactly that place.
void MainFrameTest::savePositionOnClose()
{
    CGuiFixture fx;
    QRect outerAtClose;
    {
        CMainFrame frame(fx.services);
        frame.setGeometry(30, 40, 600, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Taken before closing, and kept outside the block as well because the frame is gone when
        // the second one is compared with it.
        const QRect outer = outerAtClose = frame.frameGeometry();
        QVERIFY(frame.close());
        // Right and bottom are worked out as left + width and top + height. QRect::right() and
        // bottom() would each be one less and would shrink the window by a pixel at every start.
        QCOMPARE(QString::fromStdString(fx.qtProfile.GetString("Init", "MainWinPos", "")),
                 QString("%1,%2,%3,%4,1,0")
                     .arg(outer.left())
                     .arg(outer.top())
                     .arg(outer.left() + outer.width())
                     .arg(outer.top() + outer.height()));
    }
    // And back at the next start.
    CMainFrame frame(fx.services);
    // Restored before the window is shown, as at a real start.
    QVERIFY(CMainWinPos(fx.qtProfile).Restore(&frame, true));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.frameGeometry(), outerAtClose);
}

// A status tip from a child widget shows in pane 0, and an empty one, sent when the mouse leaves,
// brings the last message back.
void MainFrameTest::statusTipsGoToPane0()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.SetStatusText("Tallyvane 1.10");
    QStatusTipEvent tip("Start gathering sectors");
    // Sent to the button bar and not to the frame, so it also checks that the event travels up to
    // where the panes are set.
    QCoreApplication::sendEvent(&frame.ButtonBar(), &tip);
    QCOMPARE(frame.PaneText(0), QString(" Start gathering sectors"));
    QVERIFY(frame.statusBar()->currentMessage().isEmpty());
    // QStatusBar's own way of showing a tip would hide the other panes while it lasts.
    QVERIFY(frame.findChild<QLabel*>("statusPane1")->isVisible());
    QStatusTipEvent gone("");
    QCoreApplication::sendEvent(&frame.ButtonBar(), &gone);
    QCOMPARE(frame.PaneText(0), QString(" Tallyvane 1.10"));
}

// Dialogs are named by class, as the meta object reports it. About is listed for both menu bars
// since each has an action of its own.
void MainFrameTest::commandsOpenTheirDialogs_data()
{
    QTest::addColumn<int>("menuId");
    QTest::addColumn<int>("commandId");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("about") << int(CMainFrame::kMenuHeadline) << int(Cmd::kAppAbout) << "CAboutDlg";
    QTest::newRow("about, main menu") << int(CMainFrame::kMenuMain) << int(Cmd::kAppAbout) << "CAboutDlg";
    QTest::newRow("quick start") << int(CMainFrame::kMenuHeadline) << int(Cmd::kQuickStart) << "CQuickStartDlg";
    QTest::newRow("notification") << int(CMainFrame::kMenuHeadline) << int(Cmd::kNotification) << "CNotificationDlg";
    QTest::newRow("custom list") << int(CMainFrame::kMenuHeadline) << int(Cmd::kCustomList) << "CCustomListDlg";
    QTest::newRow("news source") << int(CMainFrame::kMenuHeadline) << int(Cmd::kNewsSource) << "CNewsSourceDlg";
    QTest::newRow("headline sources") << int(CMainFrame::kMenuHeadline) << int(Cmd::kHeadlineSources)
                                      << "CHeadlineSourcesDlg";
    QTest::newRow("options") << int(CMainFrame::kMenuHeadline) << int(Cmd::kOptions) << "COptionsDlg";
}

// Triggers the menu item and notes which modal window comes up. One that never opens gives an
// empty or "none" name, which fails the comparison.
void MainFrameTest::commandsOpenTheirDialogs()
{
    QFETCH(int, menuId);
    QFETCH(int, commandId);
    QFETCH(QString, dialog);
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    if (menuId == CMainFrame::kMenuHeadline)
        frame.OpenDocument("Tallyvane");
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QString shown;
    // Queued before the trigger below, which doesn't return until this lambda has closed the
    // dialog from inside its modal loop.
    QTimer::singleShot(0, [&] {
        QWidget* modal = qApp->activeModalWidget();
        shown = modal ? modal->metaObject()->className() : "none";
        if (auto* box = qobject_cast<QDialog*>(modal))
            box->done(QDialog::Rejected); // some dialogs take Escape for a button of their own
    });
    frame.MenuItem(menuId, commandId)->trigger();
    QCOMPARE(shown, dialog);
    QVERIFY(!qApp->activeModalWidget());
}

// Runs the update check against a local HTTP server that reports version 1.10, and expects the
// message saying that this is the latest.
void MainFrameTest::checkForUpdate()
{
    httplib::Server server;
    server.set_tcp_nodelay(true);
    // The path is a regular expression: "/+" matches one or more slashes, and the escaped dot
    // matches only a dot.
    server.Get(R"(/+news_version\.htm)", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("VERSION 1.10", "text/html");
    });
    // Binding comes before the thread starts, so the port is known and connections are already
    // taken when the command runs.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    CGuiFixture fx;
    fx.settings.webHost = "127.0.0.1:" + std::to_string(port);
    CMainFrame frame(fx.services);
    frame.OpenDocument("Tallyvane");
    frame.MenuItem(CMainFrame::kMenuHeadline, Cmd::kCheckForUpdate)->trigger();
    // The server is stopped and its thread joined before the checks. A failing check returns from
    // the test at once, and destroying a thread that is still joinable ends the whole program.
    server.stop();
    serving.join();
    QCOMPARE(fx.prompter.messages.size(), size_t(1));
    QCOMPARE(fx.prompter.messages[0].first, std::string("You have the latest version of Tallyvane.    "));
    QVERIFY(fx.prompter.messages[0].second == EPromptIcon::Information);
    // The wait cursor was put up once and taken down again, leaving no nesting behind.
    QCOMPARE(fx.waitCursor.begun, 1);
    QCOMPARE(fx.waitCursor.depth, 0);
}

// Saves a picture of the frame with its bars, a headline window and all three panes filled, and
// fails only when the window doesn't show or the file isn't saved.
void MainFrameTest::screenshot()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.OpenDocument("Tallyvane");
    frame.RestoreBarsFromProfile();
    frame.SetStatusText("Tallyvane 1.10");
    frame.SetPaneText(1, "IBM");
    frame.SetPaneText(2, "Pages Read: 12");
    frame.resize(780, 560);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(SaveShot(frame.grab(), "frame.png"));
}

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
