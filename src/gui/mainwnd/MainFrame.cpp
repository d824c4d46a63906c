#include "gui/mainwnd/MainFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/web/PageSession.h"
#include "core/web/UpdateCheck.h"
#include "gui/app/FileImports.h"
#include "gui/app/GuiServices.h"
#include "gui/dialogs/OptionsDlg.h"
#include "gui/mainwnd/ButtonBar.h"
#include "gui/mainwnd/CustomBar.h"
#include "gui/mainwnd/MainWinPos.h"
#include "gui/mainwnd/NotifyBar.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/ChildFrame.h"
#include "gui/views/DocTemplates.h"
#include "gui/views/Documents.h"
#include "gui/views/HeadlineLists.h"
#include "gui/views/RowListViewEx.h"
#include "gui/views/WebView.h"

namespace {

const char* const kFrameTitle = "Corbanek Tallyvane";
const int kStatusCapacity = 256; // the status text field, terminator included
const int kPaneWidths[3] = {180, 80, 140};
constexpr int kPaneRefreshMs = 50;
const char* const kWindowListItem = "windowListItem";

// The New list's dialog: the templates' new-file names, the first one chosen.
int ChooseTemplate(QWidget* parent, const QStringList& names)
{
    QDialog dialog(parent);
    dialog.setObjectName("newTypeDlg");
    dialog.setWindowTitle("New");
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel("&New", &dialog);
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    // With its list as buddy the label underlines N and Alt+N goes to the list, instead of showing the "&".
    label->setBuddy(list);
    list->setObjectName("newTypeList");
    list->addItems(names);
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return list->currentRow();
}

// A row of the window's top area, in the window's own colour as a rebar's band is: the style's shaded tool bar
// took 1 to 2 ms a row at the window's first drawing.
class CBarRow final : public QToolBar
{
public:
    using QToolBar::QToolBar;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Holds a bar on its row. A bar keeps the size of its dialog template; a narrow window cuts it off on the right
// instead of being held wider by it, and a wide one shows the bar's background to the end of the row.
class CBarHolder final : public QWidget
{
public:
    CBarHolder(QWidget* bar, QWidget* parent) : QWidget(parent), m_bar(bar)
    {
        m_bar->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return m_bar->sizeHint(); }
    QSize minimumSizeHint() const override { return QSize(0, m_bar->sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent*) override { Lay(); }
    bool event(QEvent* event) override
    {
        // The bar's size hint changed (a new font).
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            Lay();
        }
        return QWidget::event(event);
    }

private:
    void Lay()
    {
        // As wide as the row: a bar whose controls do not fit is cut off on the right, as a rebar cuts it,
        // or makes room itself.
        m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
    }

    QWidget* m_bar;
};

} // namespace

CMainFrame::CMainFrame(CGuiServices& services, QWidget* parent, const std::function<void()>& storeReady)
    : QMainWindow(parent), m_services(services)
{
    Q_INIT_RESOURCE(tallyvane);
    setObjectName("mainFrame");
    setWindowTitle(kFrameTitle);
    // Its icon is the application's (CZellickApp::InitInstance).
    setAcceptDrops(true);
    CMainWinPos::Track(this);

    m_customBar = new CCustomBar(services);
    m_notifyBar = new CNotifyBar(services);
    if (storeReady) {
        storeReady();
    }
    m_buttonBar = new CButtonBar(services);
    m_customRow = AddBarRow(m_customBar, "customBarRow");
    addToolBarBreak(Qt::TopToolBarArea);
    m_notifyRow = AddBarRow(m_notifyBar, "notifyBarRow");
    addToolBarBreak(Qt::TopToolBarArea);
    m_buttonRow = AddBarRow(m_buttonBar, "buttonBarRow");
    services.lists.SetNotify(&m_notifyBar->List());
    services.lists.SetCustom(&m_customBar->List());

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName("mdiArea");
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnChildActivated);

    BuildStatusBar();
    m_templates = MakeDocTemplates();
    BuildCommands();
    BuildMenus();
    ShowMenu(kMenuMain);
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The windows go first: their documents belong to the templates, which are members.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        delete window;
    m_services.lists.SetNotify(nullptr);
    m_services.lists.SetCustom(nullptr);
}

QToolBar* CMainFrame::AddBarRow(QWidget* bar, const char* name)
{
    auto* row = new CBarRow(this);
    row->setObjectName(name);
    row->setMovable(false);
    row->setFloatable(false);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new CBarHolder(bar, row));
    addToolBar(Qt::TopToolBarArea, row);
    return row;
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBar");
    for (int pane = 0; pane < 4; ++pane) {
        m_panes[pane] = new QLabel(bar);
        m_panes[pane]->setObjectName(QString("statusPane%1").arg(pane));
        if (pane < 3) {
            m_panes[pane]->setFixedWidth(kPaneWidths[pane]);
            bar->addWidget(m_panes[pane]);
        } else {
            bar->addWidget(m_panes[pane], 1);
        }
    }
    m_paneRefresh.setSingleShot(true);
    m_paneRefresh.setInterval(kPaneRefreshMs);
    connect(&m_paneRefresh, &QTimer::timeout, this, [this] {
        for (int pane = 1; pane < 4; ++pane)
            m_panes[pane]->setText(m_paneTexts[pane]);
    });
}

void CMainFrame::BuildCommands()
{
    for (const CCommandRow& row : CommandTable()) {
        CCommand& command = m_commands[row.id];
        command.row = &row;
        command.checked = row.checkable;
        if (row.keys)
            AddAccelerator(row);
    }
}

void CMainFrame::AddAccelerator(const CCommandRow& row)
{
    auto* action = new QAction(this);
    action->setObjectName(QString("accelerator%1").arg(row.id));
    action->setShortcuts(QKeySequence::listFromString(row.keys, QKeySequence::PortableText));
    action->setStatusTip(QString());
    connect(action, &QAction::triggered, this, [this, id = row.id] { RunCommand(id); });
    addAction(action);
    m_commands[row.id].accelerators.push_back(action);
}

QMenu* CMainFrame::AddPopup(int menuId, const QString& title)
{
    auto* menu = new QMenu(title, this);
    menu->setObjectName(QString("menu%1_%2").arg(menuId).arg(m_menus[menuId].size()));
    // Prompts go to pane 0 by hand, so Qt's own status tips must not get there first.
    menu->menuAction()->setStatusTip(QString());
    // Pane 0 cuts a long prompt; the tooltip shows it whole.
    menu->setToolTipsVisible(true);
    connect(menu, &QMenu::hovered, this, &CMainFrame::OnMenuHovered);
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToHide, this, [this] { ShowPane0(m_lastStatus); });
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    m_menus[menuId].push_back(menu);
    return menu;
}

QAction* CMainFrame::AddMenuItem(QMenu* menu, const CCommandRow& row, const char* text)
{
    QString label = text ? text : row.text;
    if (row.keys) {
        const QList<QKeySequence> keys = QKeySequence::listFromString(row.keys, QKeySequence::PortableText);
        if (!keys.isEmpty())
            label += "\t" + keys.front().toString(QKeySequence::NativeText);
    }
    auto* action = menu->addAction(label);
    const int id = row.id;
    action->setObjectName(QString("item%1").arg(id));
    action->setData(id);
    action->setStatusTip(QString());
    action->setToolTip(row.prompt ? row.prompt : "");
    CCommand& command = m_commands[id];
    action->setCheckable(row.checkable);
    action->setChecked(command.checked);
    // Triggered by hand: a checkable item's state is set by its command, not by the click.
    connect(action, &QAction::triggered, this, [this, id] {
        SetChecked(id, IsCommandChecked(id));
        RunCommand(id);
    });
    command.actions.push_back(action);
    return action;
}

void CMainFrame::BuildMenus()
{
    for (const CPopupRow& popup : MenuLayout()) {
        QMenu* menu = AddPopup(popup.menuId, popup.title);
        for (const CMenuItemRow& item : popup.items) {
            auto it = m_commands.find(item.id);
            if (item.id == kSeparator)
                menu->addSeparator();
            else if (it != m_commands.end() && it->second.row->text)
                AddMenuItem(menu, *it->second.row, item.text);
        }
        if (popup.listsWindows)
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { ListWindows(menu); });
    }
}

void CMainFrame::ListWindows(QMenu* menu)
{
    // The open windows under the Window menu's own items, as MDI programs list them, so a window hidden
    // behind a maximised one can be reached.
    for (QAction* action : menu->actions())
        if (action->property(kWindowListItem).toBool())
            delete action;
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    menu->addSeparator()->setProperty(kWindowListItem, true);
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        QString title = window->windowTitle();
        QAction* action = menu->addAction(i < 9 ? QString("&%1 %2").arg(i + 1).arg(title) : title);
        action->setProperty(kWindowListItem, true);
        action->setCheckable(true);
        action->setChecked(window == m_mdiArea->activeSubWindow());
        connect(action, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
            if (window) {
                m_mdiArea->setActiveSubWindow(window);
                window->showMaximized();
            }
        });
    }
}

void CMainFrame::SetChecked(int id, bool checked)
{
    auto it = m_commands.find(id);
    if (it == m_commands.end())
        return;
    CCommand& command = it->second;
    command.checked = checked;
    for (QAction* action : command.actions)
        if (action->isCheckable())
            action->setChecked(checked);
}

bool CMainFrame::IsCommandEnabled(int commandId) const
{
    auto it = m_commands.find(commandId);
    if (it == m_commands.end() || !it->second.row->run)
        return false;
    return !it->second.row->enabled || it->second.row->enabled(*this);
}

bool CMainFrame::IsCommandChecked(int commandId) const
{
    auto it = m_commands.find(commandId);
    return it != m_commands.end() && it->second.checked;
}

bool CMainFrame::RunCommand(int commandId)
{
    if (!IsCommandEnabled(commandId))
        return false;
    m_commands[commandId].row->run(*this);
    return true;
}

void CMainFrame::UpdateCommandStates()
{
    for (auto& [id, command] : m_commands) {
        bool enabled = IsCommandEnabled(id);
        for (QAction* action : command.actions)
            action->setEnabled(enabled);
        for (QAction* action : command.accelerators)
            action->setEnabled(command.row->run != nullptr);
    }
}

QString CMainFrame::CommandPrompt(int commandId)
{
    for (const CCommandRow& row : CommandTable())
        if (row.id == commandId)
            return row.prompt ? row.prompt : "";
    return QString();
}

QMenu* CMainFrame::PopupMenu(int menuId, int index) const
{
    auto it = m_menus.find(menuId);
    if (it == m_menus.end() || index < 0 || index >= static_cast<int>(it->second.size()))
        return nullptr;
    return it->second[index];
}

QAction* CMainFrame::MenuItem(int menuId, int commandId) const
{
    auto it = m_menus.find(menuId);
    if (it == m_menus.end())
        return nullptr;
    for (QMenu* menu : it->second)
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == commandId)
                return action;
    return nullptr;
}

void CMainFrame::ShowMenu(int menuId)
{
    if (menuId == m_currentMenu)
        return;
    QMenuBar* bar = menuBar();
    for (QMenu* menu : m_menus[m_currentMenu])
        bar->removeAction(menu->menuAction());
    for (QMenu* menu : m_menus[menuId])
        bar->addMenu(menu);
    m_currentMenu = menuId;
}

void CMainFrame::ShowPane0(const QString& text)
{
    m_panes[0]->setText(" " + text);
}

void CMainFrame::OnMenuHovered(QAction* action)
{
    if (action && !action->isSeparator() && !action->menu())
        ShowPane0(CommandPrompt(action->data().toInt()));
}

bool CMainFrame::event(QEvent* event)
{
    // Status tips (a bar's buttons) show in pane 0 like menu prompts; Qt's own message would cover the panes.
    if (event->type() == QEvent::StatusTip) {
        // An open menu sends an empty one after each hover; its items' prompts are shown from the hover.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (!tip.isEmpty())
            ShowPane0(tip);
        else if (!qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            ShowPane0(m_lastStatus);
        return true;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Qt does not highlight a disabled item, so it sends no hover for it; a grey item still has its prompt.
    if (event->type() == QEvent::MouseMove)
        if (auto* menu = qobject_cast<QMenu*>(watched))
            if (QAction* action = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
                if (!action->isEnabled())
                    OnMenuHovered(action);
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::SetStatusText(const std::string& text)
{
    std::string cut = text.substr(0, kStatusCapacity - 1);
    m_lastStatus = DecodeStoredText(cut);
    ShowPane0(m_lastStatus);
}

void CMainFrame::SetStatusTextF(const char* format, ...)
{
    char text[kStatusCapacity];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SetStatusText(length < 0 ? std::string() : std::string(text));
}

void CMainFrame::SetPaneText(int pane, const std::string& text)
{
    if (pane < 1 || pane >= 4)
        return;
    // Relaying out and repainting the labels for each of a thousand pages a second would cost more than
    // reading the pages; nobody reads faster than the refresh.
    m_paneTexts[pane] = DecodeStoredText(text);
    if (!m_paneRefresh.isActive())
        m_paneRefresh.start();
}

QString CMainFrame::PaneText(int pane) const
{
    if (pane == 0)
        return m_panes[0]->text();
    return pane > 0 && pane < 4 ? m_paneTexts[pane] : QString();
}

void CMainFrame::ShowJobState(bool running, const std::string& sector)
{
    QString text;
    if (running)
        text = sector.empty() ? QString("Running") : "Running: " + DecodeStoredText(sector);
    if (m_buttonBar->Running() != running)
        m_buttonBar->SetRunning(running);
    if (text != m_jobPaneText) {
        m_jobPaneText = text;
        SetPaneText(3, text.toStdString());
    }
}

void CMainFrame::OnViewBar(int id, QToolBar* row, const char* value)
{
    bool show = !IsCommandChecked(id);
    SetChecked(id, show);
    m_services.profile.SetInt("DlgBar", value, show ? 1 : 0);
    row->setVisible(show);
}

void CMainFrame::RestoreBarsFromProfile()
{
    const struct
    {
        int id;
        QToolBar* row;
        const char* value;
    } bars[] = {{Cmd::kViewNews, m_buttonRow, "Buttons"},
                {Cmd::kViewNotify, m_notifyRow, "Notify"},
                {Cmd::kViewCustom, m_customRow, "Custom"}};
    for (const auto& bar : bars) {
        bool show = m_services.profile.GetInt("DlgBar", bar.value, 1) != 0;
        bar.row->setVisible(show);
        SetChecked(bar.id, show);
    }
}

CDocTemplate* CMainFrame::FindTemplate(const QString& docName) const
{
    for (const auto& docTemplate : m_templates)
        if (docTemplate->DocName() == docName)
            return docTemplate.get();
    return nullptr;
}

CChildFrame* CMainFrame::OpenDocument(const QString& docName)
{
    CDocTemplate* docTemplate = FindTemplate(docName);
    return docTemplate ? OpenDocument(*docTemplate) : nullptr;
}

CChildFrame* CMainFrame::OpenDocument(CDocTemplate& docTemplate)
{
    return CreateFrame(*docTemplate.CreateDocument());
}

CChildFrame* CMainFrame::CreateFrame(CDocument& document)
{
    CDocTemplate& docTemplate = document.Template();
    QWidget* view = docTemplate.CreateView(m_services, nullptr);
    auto* frame = new CChildFrame(document, view);
    m_mdiArea->addSubWindow(frame);
    docTemplate.InitialUpdateView(view, document);
    frame->ActivateFrame();
    return frame;
}

QWidget* CMainFrame::FindOpenView(const QString& docName) const
{
    CDocTemplate* docTemplate = FindTemplate(docName);
    if (!docTemplate || docTemplate->Documents().empty())
        return nullptr;
    return docTemplate->Documents().front()->FirstView();
}

void CMainFrame::OpenArticle(const std::string& url)
{
    // Refused before a window is opened for it.
    const QUrl address(DecodeStoredText(url));
    if (!IWebView::IsWebAddress(address)) {
        m_services.prompter.Message("Cannot open this address:\n" + url, EPromptIcon::Exclamation);
        return;
    }
    if (OpensArticlesInSystemBrowser(m_services.profile)) {
        if (!QDesktopServices::openUrl(address))
            m_services.prompter.Message("The system browser did not open this address:\n" + url,
                                        EPromptIcon::Exclamation);
        return;
    }
    CDocTemplate* web = FindTemplate("Web");
    if (!web)
        return;
    if (web->Documents().empty())
        OpenDocument(*web);
    auto* view = dynamic_cast<IWebView*>(FindOpenView("Web"));
    if (!view)
        return;
    view->Navigate2(url);
    // The article comes to the front, also when its window was behind the headlines or the program was not
    // the active one (an alert opened it).
    const std::vector<CChildFrame*>& frames = web->Documents().front()->Frames();
    if (!frames.empty())
        frames.front()->ActivateFrame();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

CChildFrame* CMainFrame::ActiveChild() const
{
    return qobject_cast<CChildFrame*>(m_mdiArea->activeSubWindow());
}

void CMainFrame::OnChildActivated(QMdiSubWindow* window)
{
    auto* child = qobject_cast<CChildFrame*>(window);
    if (child) {
        // Windows without a menu of their own leave the menu bar as it was.
        if (child->Template().HasOwnMenu())
            ShowMenu(kMenuHeadline);
    } else if (m_mdiArea->subWindowList().isEmpty()) {
        ShowMenu(kMenuMain);
    }
    if (m_titleSource)
        disconnect(m_titleSource, nullptr, this, nullptr);
    m_titleSource = child;
    if (child) {
        connect(child, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateFrameTitle);
        connect(child, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::UpdateFrameTitle);
    }
    UpdateFrameTitle();
    UpdateCommandStates();
}

void CMainFrame::UpdateFrameTitle()
{
    // Queued: the MDI area puts its own " - [caption]" on the title when a child is maximised, and has the
    // last word otherwise.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QString title = kFrameTitle;
            if (m_titleSource)
                title += m_titleSource->isMaximized() ? " - [" + m_titleSource->windowTitle() + "]"
                                                      : " - " + m_titleSource->windowTitle();
            setWindowTitle(title);
        },
        Qt::QueuedConnection);
}

void CMainFrame::OnFileNew()
{
    // A window that has no name for New (History) is opened by its own command only.
    QStringList names;
    std::vector<CDocTemplate*> offered;
    for (const auto& docTemplate : m_templates) {
        if (!docTemplate->FileNewName().isEmpty()) {
            names << docTemplate->FileNewName();
            offered.push_back(docTemplate.get());
        }
    }
    int chosen = ChooseTemplate(this, names);
    if (chosen >= 0 && chosen < static_cast<int>(offered.size()))
        OpenDocument(*offered[chosen]);
}

void CMainFrame::OnViewHistory()
{
    if (QWidget* view = FindOpenView("History")) {
        if (auto* child = qobject_cast<CChildFrame*>(view->parentWidget())) {
            m_mdiArea->setActiveSubWindow(child);
        }
        return;
    }
    OpenDocument("History");
}

void CMainFrame::OnFileClose()
{
    CChildFrame* child = ActiveChild();
    if (!child || !child->Document())
        return;
    // Every window of the document closes with it.
    std::vector<CChildFrame*> frames = child->Document()->Frames();
    for (CChildFrame* frame : frames)
        frame->close();
}

void CMainFrame::OnWindowNew()
{
    CChildFrame* child = ActiveChild();
    if (child && child->Document())
        CreateFrame(*child->Document());
}

void CMainFrame::OnCheckForUpdate()
{
    const CSettings& settings = m_services.settings;
    const CPageSessionServices session =
        SessionServicesFor(settings, m_services.log, m_services.waker, m_services.clock);
    // The window keeps painting while the page is on its way; clicks and keys wait. Each pump waits up to 10 ms
    // for events instead of spinning.
    CheckForUpdate(session, settings, m_services.prompter, m_services.jobs, m_services.waitCursor, [] {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    });
}

bool CMainFrame::focusNextPrevChild(bool next)
{
    return MoveFocus(next);
}

bool CMainFrame::MoveFocus(bool next)
{
    // One stop per control: the bars' own controls, then the view.
    std::vector<QWidget*> stops;
    for (QToolBar* row : {m_customRow, m_notifyRow, m_buttonRow}) {
        if (!row->isVisible())
            continue;
        QWidget* bar = row == m_customRow   ? static_cast<QWidget*>(m_customBar)
                       : row == m_notifyRow ? static_cast<QWidget*>(m_notifyBar)
                                            : static_cast<QWidget*>(m_buttonBar);
        std::vector<QWidget*> controls;
        for (QWidget* control : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QWidget* taker = control->focusProxy() ? control->focusProxy() : control;
            if ((taker->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(this) && control->isEnabled())
                controls.push_back(control);
        }
        // Screen order: left to right, then top to bottom.
        std::sort(controls.begin(), controls.end(),
                  [](QWidget* a, QWidget* b) { return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y(); });
        stops.insert(stops.end(), controls.begin(), controls.end());
    }
    if (CChildFrame* child = ActiveChild(); child && child->View() && child->isVisible())
        stops.push_back(child->View());
    if (stops.empty())
        return false;
    QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (int i = 0; i < static_cast<int>(stops.size()); ++i)
        if (focus && (focus == stops[i] || stops[i]->isAncestorOf(focus)))
            at = i;
    const int count = static_cast<int>(stops.size());
    const int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QTableView* CMainFrame::CopySource() const
{
    auto hasSelection = [](QTableView* view) {
        return view && qobject_cast<CHeadlineListModel*>(view->model()) && !SelectedRows(*view).empty();
    };
    auto* focused = qobject_cast<QTableView*>(QApplication::focusWidget());
    if (focused && isAncestorOf(focused) && hasSelection(focused))
        return focused;
    CChildFrame* child = ActiveChild();
    auto* view = child ? qobject_cast<QTableView*>(child->View()) : nullptr;
    return hasSelection(view) ? view : nullptr;
}

void CMainFrame::OnEditCopy()
{
    if (QTableView* view = CopySource())
        QGuiApplication::clipboard()->setText(
            RowsText(*qobject_cast<CHeadlineListModel*>(view->model()), SelectedRows(*view)));
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CMainWinPos(m_services.profile).Save(this, true);
    event->accept();
}

QMenu* CMainFrame::createPopupMenu()
{
    // The bars are shown and hidden only through the View commands, which remember the choice.
    return nullptr;
}

namespace {
// The one local file of a drop, or empty.
QString DroppedFile(const QMimeData* data)
{
    if (!data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) {
        return {};
    }
    return data->urls().front().toLocalFile();
}
} // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // Asked after the drop has ended, so the source application is not held by a modal question.
    QTimer::singleShot(0, this, [this, path] { FileImports::OfferDroppedFile(m_services, this, path); });
}
