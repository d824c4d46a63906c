/*
 * Describes the main frame's commands and menus as two constant tables. CommandTable ties a
 * command id to its texts, its shortcuts, what it does and when it can be used; MenuLayout
 * arranges the same ids into the popups of two menus. The id is the only link between them, so a
 * command can stand in both menus, or in neither, and still have one action. The actions do little
 * themselves: they call the frame, open a dialog or file task through AppCommands, FileImports or
 * HistoryExport, or post a thread message.
 */
#include "gui/mainwnd/Commands.h"

#include <QMdiArea>
#include <QStatusBar>

#include "core/app/JobCodes.h"
#include "gui/app/AppCommands.h"
#include "gui/app/FileImports.h"
#include "gui/app/GuiServices.h"
#include "gui/app/HistoryExport.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/views/ChildFrame.h"

// A new command is one row here, and an item in the menu layout below when a menu shows it.
const std::vector<CCommandRow>& CMainFrame::CommandTable()
{
    using F = CMainFrame;
    // Condition shared by the commands that need an open child window: Close, Cascade and Tile.
    // Like the other lambdas here it captures nothing and gets the frame as its argument, since
    // the table is built once and must not hold on to a particular frame.
    static const auto hasChild = [](const F& f) { return f.ActiveChild() != nullptr; };
    // A row gives the id, menu text, status text, shortcuts, action and condition, in that order,
    // and a final true on the commands that show or hide a bar. A null stands for a part the
    // command does not have: Run has no texts, only F5 and an action, while Paste has texts and
    // shortcuts but no action. Two shortcuts share one string with a semicolon between them, as in
    // "Ctrl+Z; Alt+Backspace". Conditions must cope with having no child window, which is why the
    // one for New Window tests ActiveChild before it asks for the document.
    static const std::vector<CCommandRow> rows = {
        {Cmd::kFileNew, nullptr, "Create a new document", "Ctrl+N", [](F& f) { f.OnFileNew(); }, nullptr},
        {Cmd::kFileOpen, nullptr, "Open an existing document", "Ctrl+O", nullptr, nullptr},
        {Cmd::kFileClose, "&Close", "Close the active document", nullptr, [](F& f) { f.OnFileClose(); }, hasChild},
        {Cmd::kFileSave, nullptr, "Save the active document", "Ctrl+S", nullptr, nullptr},
        {Cmd::kFilePrint, nullptr, "Print the active document", "Ctrl+P", nullptr, nullptr},
        {Cmd::kImportDirectory, "Import &Directory...", "Replace the market directory with the rows of a CSV file",
         nullptr, [](F& f) { FileImports::OnImportDirectory(f.m_services, &f); }, nullptr},
        {Cmd::kImportCustomList, "&Import Custom List...", "Add the symbols of a file to the Custom list", nullptr,
         [](F& f) { FileImports::OnImportCustomList(f.m_services, &f); }, nullptr},
        {Cmd::kExportCustomList, "&Export Custom List...", "Write the Custom list to a file, one symbol a line",
         nullptr, [](F& f) { FileImports::OnExportCustomList(f.m_services, &f); }, nullptr},
        {Cmd::kAppExit, "E&xit", "Quit the application; prompts to save documents", nullptr, [](F& f) { f.close(); },
         nullptr},
        {Cmd::kEditUndo, "&Undo", "Undo the last action", "Ctrl+Z; Alt+Backspace", nullptr, nullptr},
        {Cmd::kEditCut, "Cu&t", "Cut the selection and put it on the Clipboard", "Ctrl+X; Shift+Del", nullptr, nullptr},
        {Cmd::kEditCopy, "&Copy", "Copy the selection and put it on the Clipboard", "Ctrl+C; Ctrl+Ins",
         [](F& f) { f.OnEditCopy(); }, [](const F& f) { return f.CopySource() != nullptr; }},
        {Cmd::kEditPaste, "&Paste", "Insert Clipboard contents", "Ctrl+V; Shift+Ins", nullptr, nullptr},
        {Cmd::kNextPane, nullptr, "Switch to the next window pane", "F6", nullptr, nullptr},
        {Cmd::kPrevPane, nullptr, "Switch back to the previous window pane", "Shift+F6", nullptr, nullptr},
        {Cmd::kViewCustom, "Custom", "Show or hide custom news headlines", nullptr,
         [](F& f) { f.OnViewBar(Cmd::kViewCustom, f.m_customRow, "Custom"); }, nullptr, true},
        {Cmd::kViewNotify, "Notify", "Show or hide notification headlines", nullptr,
         [](F& f) { f.OnViewBar(Cmd::kViewNotify, f.m_notifyRow, "Notify"); }, nullptr, true},
        {Cmd::kViewNews, "News", "Show or hide news toolbar", nullptr,
         [](F& f) { f.OnViewBar(Cmd::kViewNews, f.m_buttonRow, "Buttons"); }, nullptr, true},
        {Cmd::kViewHistory, "&History", "Search and export every headline stored", nullptr,
         [](F& f) { f.OnViewHistory(); }, nullptr},
        {Cmd::kExportHistory, "Export &History...", "Write the headlines the History window shows to a CSV file",
         nullptr, [](F& f) { HistoryExport::OnExportHistory(f.m_services, &f); }, nullptr},
        {Cmd::kViewStatusBar, "&Status Bar", "Show or hide the status bar", nullptr,
         [](F& f) {
             // The check mark holds the current state, so the new state is its opposite: with the
             // mark set, show becomes false, the mark is cleared and the bar is hidden. Mark and
             // bar are set from the same value, which keeps them in step.
             bool show = !f.IsCommandChecked(Cmd::kViewStatusBar);
             f.SetChecked(Cmd::kViewStatusBar, show);
             f.statusBar()->setVisible(show);
         },
         nullptr, true},
        {Cmd::kWindowNew, "&New Window", "Open another window for the active document", nullptr,
         [](F& f) { f.OnWindowNew(); }, [](const F& f) { return f.ActiveChild() && f.ActiveChild()->Document(); }},
        {Cmd::kWindowCascade, "&Cascade", "Arrange windows so they overlap", nullptr,
         [](F& f) { f.m_mdiArea->cascadeSubWindows(); }, hasChild},
        {Cmd::kWindowTile, "&Tile", "Arrange windows as non-overlapping tiles", nullptr,
         [](F& f) { f.m_mdiArea->tileSubWindows(); }, hasChild},
        {Cmd::kCustomList, "Custom...", "Create your own security list", nullptr,
         [](F& f) { AppCommands::OnCustomList(f.m_services, &f); }, nullptr},
        {Cmd::kNewsSource, "News Source...", "Add or Remove news sources", nullptr,
         [](F& f) { AppCommands::OnNewsSource(f.m_services, &f); }, nullptr},
        {Cmd::kHeadlineSources, "&Headline Sources...", "Choose the quote pages and news feeds each Run reads", nullptr,
         [](F& f) { AppCommands::OnHeadlineSources(f.m_services, &f); }, nullptr},
        {Cmd::kNotification, "&Notification...", "Create notifications and set options", nullptr,
         [](F& f) { AppCommands::OnNotification(f.m_services, &f); }, nullptr},
        {Cmd::kClearOldNews, "Clear Old News...", "Remove all headlines from database", nullptr,
         [](F& f) { AppCommands::OnClearOldNews(f.m_services); }, nullptr},
        {Cmd::kOptions, "Options...", nullptr, nullptr, [](F& f) { AppCommands::OnOptions(f.m_services, &f); },
         nullptr},
        {Cmd::kAppAbout, "&About Tallyvane...", "Display program information, version number and copyright", nullptr,
         [](F& f) { AppCommands::OnAppAbout(f.m_services, &f); }, nullptr},
        {Cmd::kQuickStart, "Quick Start Guide...", nullptr, nullptr,
         [](F& f) { AppCommands::OnQuickStart(f.m_services, &f); }, nullptr},
        {Cmd::kCheckForUpdate, "Check For Update", "Check Corbanek For Updated Version", nullptr,
         [](F& f) { f.OnCheckForUpdate(); }, nullptr},
        {Cmd::kRun, nullptr, nullptr, "F5", [](F& f) { f.m_services.postThreadMessage(kMsgRun); }, nullptr},
        {Cmd::kClearMainList, nullptr, nullptr, "Ctrl+L",
         [](F& f) { f.m_services.postThreadMessage(kMsgClearMainList); }, nullptr},
        // The tray menu's Stop; the Stop button posts the same message.
        {Cmd::kStop, nullptr, nullptr, nullptr, [](F& f) { f.m_services.postThreadMessage(kMsgStop); }, nullptr},
    };
    // The rows are static, so the reference stays good for the rest of the run and later calls
    // build nothing.
    return rows;
}

// Lists the popups of both menus, each row naming the menu it belongs to, its title and its items.
// Items refer to commands by id, so a change to a command's text or action in the table reaches
// both menus. An item can also bring its own text, as the About item of the main menu does, while
// the headline menu's About keeps the text of the table.
const std::vector<CPopupRow>& CMainFrame::MenuLayout()
{
    // File, View and Help stand here twice, once for each menu, so a command wanted in both needs
    // an item in both. Close is in the headline File popup only, as it acts on a child window. The
    // commands without a menu text in the table, such as Run and Stop, appear in no popup; an item
    // for one of them would have to bring its own text.
    static const std::vector<CPopupRow> popups = {
        {kMenuMain,
         "&File",
         {{Cmd::kImportDirectory},
          {Cmd::kImportCustomList},
          {Cmd::kExportCustomList},
          {Cmd::kExportHistory},
          {kSeparator},
          {Cmd::kAppExit}}},
        {kMenuMain, "&View", {{Cmd::kViewHistory}, {kSeparator}, {Cmd::kViewStatusBar}}},
        {kMenuMain, "&Help", {{Cmd::kAppAbout, "&About Zellick..."}}},

        {kMenuHeadline,
         "&File",
         {{Cmd::kFileClose},
          {kSeparator},
          {Cmd::kImportDirectory},
          {Cmd::kImportCustomList},
          {Cmd::kExportCustomList},
          {Cmd::kExportHistory},
          {kSeparator},
          {Cmd::kAppExit}}},
        {kMenuHeadline,
         "&Edit",
         {{Cmd::kEditUndo}, {kSeparator}, {Cmd::kEditCut}, {Cmd::kEditCopy}, {Cmd::kEditPaste}}},
        {kMenuHeadline,
         "&View",
         {{Cmd::kViewCustom},
          {Cmd::kViewNotify},
          {Cmd::kViewNews},
          {kSeparator},
          {Cmd::kViewHistory},
          {kSeparator},
          {Cmd::kViewStatusBar}}},
        {kMenuHeadline, "&Window", {{Cmd::kWindowNew}, {Cmd::kWindowCascade}, {Cmd::kWindowTile}}, true},
        {kMenuHeadline,
         "&Options",
         {{Cmd::kCustomList},
          {Cmd::kNewsSource},
          {Cmd::kHeadlineSources},
          {Cmd::kNotification},
          {kSeparator},
          {Cmd::kClearOldNews},
          {kSeparator},
          {Cmd::kOptions}}},
        {kMenuHeadline, "&Help", {{Cmd::kAppAbout}, {Cmd::kQuickStart}, {Cmd::kCheckForUpdate}}},
    };
    return popups;
}
