/*
 * Shows the total row count of the watched headline lists as a badge and tooltip on a tray icon,
 * and lets the user reopen the window, run or stop the job, or quit from there. Row changes in a
 * watched list lead to a recount, which redraws the icon only when the total differs. An event
 * filter on the main window can turn a close into hiding, and the icon then brings the window
 * back.
 */
#include "gui/mainwnd/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "core/ports/IProfile.h"
#include "gui/mainwnd/Commands.h"
#include "gui/views/HeadlineListModel.h"

namespace {
QIcon BadgedIcon(int count)
{
    QPixmap pixmap = QPixmap(":/res/icon122.png").scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (count > 0) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Measured from the real width, since keeping the aspect ratio can leave the pixmap
        // narrower than 64. At 64 wide the badge covers x from 26 to 63.
        const QRect badge(pixmap.width() - 38, 0, 38, 38);
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(QColor(200, 20, 20));
        painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(count > 99 ? 15 : 22);
        painter.setFont(font);
        painter.drawText(badge, Qt::AlignCenter, count > 99 ? QString("99+") : QString::number(count));
    }
    return QIcon(pixmap);
}
} // namespace

CTrayIcon::CTrayIcon(QWidget& window, IProfile& profile, std::function<void(int command)> runCommand, QObject* parent)
    : QObject(parent), m_window(window), m_profile(profile), m_run(std::move(runCommand)),
      m_menu(std::make_unique<QMenu>()), m_icon(std::make_unique<QSystemTrayIcon>())
{
    m_menu->setObjectName("trayMenu");
    auto add = [this](const char* name, const QString& text, auto handler) {
        QAction* action = m_menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
    };
    add("trayShowAction", "Show Tallyvane", [this] { ShowWindow(); });
    m_menu->addSeparator();
    add("trayRunAction", "Run", [this] { m_run(Cmd::kRun); });
    add("trayStopAction", "Stop", [this] { m_run(Cmd::kStop); });
    m_menu->addSeparator();
    add("trayQuitAction", "Quit", [this] { Quit(); });
    // The icon does not take ownership of the menu, so m_menu has to keep it.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            ShowWindow();
        }
    });
    connect(m_icon.get(), &QSystemTrayIcon::messageClicked, this, &CTrayIcon::messageClicked);
    m_window.installEventFilter(this);
    Recount();
    m_icon->show();
}

CTrayIcon::~CTrayIcon()
{
    m_window.removeEventFilter(this);
}

// Call once per list: a list added twice would have its rows counted twice.
void CTrayIcon::Watch(CHeadlineListModel& list)
{
    m_lists.push_back(&list);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(&list, signal, this, &CTrayIcon::Recount);
    }
    connect(&list, &QAbstractItemModel::modelReset, this, &CTrayIcon::Recount);
    // By the time destroyed is emitted the model part of the list is gone, so its address is only
    // compared, never used to reach the object.
    connect(&list, &QObject::destroyed, this,
            [this, &list] { m_lists.erase(std::remove(m_lists.begin(), m_lists.end(), &list), m_lists.end()); });
    Recount();
}

QString CTrayIcon::ToolTip() const
{
    if (m_count <= 0) {
        return "Tallyvane: no alerts";
    }
    return m_count == 1 ? QString("Tallyvane: 1 unacknowledged alert")
                        : QString("Tallyvane: %1 unacknowledged alerts").arg(m_count);
}

void CTrayIcon::Recount()
{
    int count = 0;
    for (const CHeadlineListModel* list : m_lists) {
        count += list->RowCount();
    }
    // With lists of 3 and 2 rows the total is 5; if one gains a row as the other loses one, the
    // badge is not painted again.
    if (count == m_count) {
        return;
    }
    m_count = count;
    m_icon->setIcon(BadgedIcon(count));
    m_icon->setToolTip(ToolTip());
}

void CTrayIcon::ShowWindow()
{
    // show() alone would leave a minimised window minimised.
    if (m_window.isMinimized()) {
        m_window.showNormal();
    } else {
        m_window.show();
    }
    m_window.raise();
    m_window.activateWindow();
}

// False means nothing was handed to the tray, so the caller can tell that no message appeared. The
// message carries the icon without a badge and asks for 10 seconds.
bool CTrayIcon::ShowMessage(const QString& summary, const QString& body)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !m_icon->isVisible()) {
        return false;
    }
    m_icon->showMessage(summary, body, BadgedIcon(0), 10000);
    return true;
}

void CTrayIcon::Quit()
{
    // Set before the command runs, so that a close event arriving from then on is not turned into
    // hiding.
    m_quitting = true;
    m_run(Cmd::kAppExit);
    // A window hidden in the tray does not end the program by closing.
    QApplication::quit();
}

// The setting is read at each close, so a change applies without a restart; when absent it counts
// as off. The tray and the icon must both be present, or the hidden window could not be reached
// again.
bool CTrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    // Only a close from the window's frame goes to the tray; Exit and Quit end the program.
    if (watched == &m_window && event->type() == QEvent::Close && event->spontaneous() && !m_quitting &&
        m_profile.GetInt("Notification", "CloseToTray", 0) != 0 && QSystemTrayIcon::isSystemTrayAvailable() &&
        m_icon->isVisible()) {
        // Returning true only keeps the event from the window; it must also be ignored, or Qt
        // would take the close as accepted.
        event->ignore();
        m_window.hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
