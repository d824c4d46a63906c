#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class CHeadlineListModel;
class IProfile;
class QAction;
class QMenu;
class QWidget;

// The program's icon in the status area: the number of unacknowledged alerts (rows of the Notify and Custom
// bars) in its tooltip and as a badge, a menu (Show Tallyvane, Run, Stop, Quit) and a click that brings the
// window back. With "Notification"/"CloseToTray" set, closing the window from its frame only hides it.
class CTrayIcon final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTrayIcon)
public:
    // runCommand runs one of the main frame's commands (Cmd::kRun, kStop, kAppExit).
    CTrayIcon(QWidget& window, IProfile& profile, std::function<void(int command)> runCommand,
              QObject* parent = nullptr);
    ~CTrayIcon() override;

    // The lists whose rows are counted.
    void Watch(CHeadlineListModel& list);
    int Count() const { return m_count; }
    QString ToolTip() const;
    QSystemTrayIcon& Icon() { return *m_icon; }
    QMenu* Menu() const { return m_menu.get(); }
    // Shows, restores and raises the window.
    void ShowWindow();
    // A tray message in place of a desktop notification; false when there is no tray to show it in.
    bool ShowMessage(const QString& summary, const QString& body);

signals:
    void messageClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Recount();
    void Quit();

    QWidget& m_window;
    IProfile& m_profile;
    std::function<void(int)> m_run;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::vector<CHeadlineListModel*> m_lists;
    int m_count = -1;
    bool m_quitting = false;
};
