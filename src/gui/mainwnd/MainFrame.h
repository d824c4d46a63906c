#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/IStatusBar.h"
#include "gui/mainwnd/Commands.h"

struct CGuiServices;
class CButtonBar;
class CChildFrame;
class CCustomBar;
class CDocTemplate;
class CDocument;
class CNotifyBar;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTableView;
class QToolBar;

// The main window: the Custom bar, the Notify bar and the button bar, each on a row of its own along the top,
// the MDI area with the windows of the five document templates, and a status bar of four panes.
class CMainFrame final : public QMainWindow, public IStatusBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMainFrame)
public:
    // The two menus the menu bar switches between.
    enum EMenu
    {
        kMenuMain = 122,     // no window open
        kMenuHeadline = 125, // a headline window active
    };

    // storeReady is called before the first part that reads the store is built: the store may still be opening on a
    // thread of its own while the parts before it are made.
    explicit CMainFrame(CGuiServices& services, QWidget* parent = nullptr,
                        const std::function<void()>& storeReady = {});
    ~CMainFrame() override;

    // Status output. Pane 0 shows status messages and menu prompts after one space.
    void SetStatusText(const std::string& text) override;
    void SetPaneText(int pane, const std::string& text) override;
    // printf-style; at most 255 characters are kept.
    void SetStatusTextF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    QString PaneText(int pane) const;
    // The job pane (pane 3) says "Running: " and the sector while the headline job is current, and the Run
    // button looks pressed; nothing is disabled.
    void ShowJobState(bool running, const std::string& sector);
    const QString& LastStatusMessage() const { return m_lastStatus; }

    CButtonBar& ButtonBar() { return *m_buttonBar; }
    CNotifyBar& NotifyBar() { return *m_notifyBar; }
    CCustomBar& CustomBar() { return *m_customBar; }
    // Start-up: "DlgBar" "Buttons", "Notify" and "Custom" (default 1) show or hide the bars and set the
    // View items' check marks.
    void RestoreBarsFromProfile();

    // The five templates in the order of the New list: "Web", "Sector", "Industry", "Security", "Tallyvane".
    CDocTemplate* FindTemplate(const QString& docName) const;
    // A new untitled document of that template in a maximised window; null for an unknown name.
    CChildFrame* OpenDocument(const QString& docName);
    CChildFrame* OpenDocument(CDocTemplate& docTemplate);
    // The first view of the template's first open document, or null when none is open.
    QWidget* FindOpenView(const QString& docName) const;
    // Shows the address in the first web window, opening one when none is open; or in the system browser when
    // the user prefers it.
    void OpenArticle(const std::string& url);

    QMdiArea* MdiArea() const { return m_mdiArea; }
    CChildFrame* ActiveChild() const;
    // Which menu the menu bar shows: kMenuMain or kMenuHeadline.
    int CurrentMenu() const { return m_currentMenu; }
    // The pop-up at that index of a menu, and the item of a command in it (null if it has none).
    QMenu* PopupMenu(int menuId, int index) const;
    QAction* MenuItem(int menuId, int commandId) const;
    // Runs a command as its menu item or accelerator would; false when it is disabled.
    bool RunCommand(int commandId);
    bool IsCommandEnabled(int commandId) const;
    bool IsCommandChecked(int commandId) const;
    // Tab and Shift+Tab: the Custom bar, the Notify bar, the button bar left to right, the active window's view,
    // and round again; true when the focus moved.
    Q_INVOKABLE bool MoveFocus(bool next);
    // Enables and disables the menu items as their commands are now (also done when a menu opens).
    void UpdateCommandStates();
    // The menu prompt of a command, empty when it has none.
    static QString CommandPrompt(int commandId);

protected:
    void closeEvent(QCloseEvent* event) override;
    QMenu* createPopupMenu() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct CCommand
    {
        const CCommandRow* row = nullptr;
        bool checked = false;
        std::vector<QAction*> actions;      // menu items
        std::vector<QAction*> accelerators; // enabled whenever the command has a handler, since their state is
                                            // not refreshed as the focus moves; RunCommand still asks
    };

    // The commands and the menus, declared in Commands.cpp.
    static const std::vector<CCommandRow>& CommandTable();
    static const std::vector<CPopupRow>& MenuLayout();

    void BuildStatusBar();
    QToolBar* AddBarRow(QWidget* bar, const char* name);
    void BuildCommands();
    void BuildMenus();
    void AddAccelerator(const CCommandRow& row);
    QAction* AddMenuItem(QMenu* menu, const CCommandRow& row, const char* text);
    QMenu* AddPopup(int menuId, const QString& title);
    void SetChecked(int id, bool checked);

    void ShowMenu(int menuId);
    void ListWindows(QMenu* menu);
    void ShowPane0(const QString& text);
    void OnMenuHovered(QAction* action);
    void OnChildActivated(QMdiSubWindow* window);
    void UpdateFrameTitle();

    void OnViewBar(int id, QToolBar* row, const char* value);
    void OnFileNew();
    // Opens the History window, or brings the open one forward.
    void OnViewHistory();
    void OnFileClose();
    void OnWindowNew();
    void OnCheckForUpdate();
    // The list Edit > Copy takes its selected rows from: the focused list, else the active window's; null when
    // neither has a selection.
    QTableView* CopySource() const;
    void OnEditCopy();
    CChildFrame* CreateFrame(CDocument& document);

    CGuiServices& m_services;
    QMdiArea* m_mdiArea = nullptr;
    QLabel* m_panes[4] = {};
    // The jobs' panes change with every page; the labels follow at most every kPaneRefreshMs.
    QString m_paneTexts[4];
    QTimer m_paneRefresh;
    CButtonBar* m_buttonBar = nullptr;
    CNotifyBar* m_notifyBar = nullptr;
    CCustomBar* m_customBar = nullptr;
    QToolBar* m_customRow = nullptr;
    QToolBar* m_notifyRow = nullptr;
    QToolBar* m_buttonRow = nullptr;
    QString m_lastStatus;
    QString m_jobPaneText;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::map<int, CCommand> m_commands;
    std::map<int, std::vector<QMenu*>> m_menus; // menu id -> its pop-ups in order
    int m_currentMenu = 0;
    QPointer<CChildFrame> m_titleSource;
};
