#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "core/ports/IAlertNotifier.h"

class IProfile;

// Alerts as desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications); with no such service, as a tray message; with no tray either, not at all.
// Bursts are folded: at most kBurst notifications in a window, then one "N more alerts" when it has passed.
class CDesktopNotifier final : public QObject, public IAlertNotifier
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDesktopNotifier)
public:
    static constexpr int kBurst = 5;
    static constexpr int kWindowMs = 60000;

    // Where an alert's row is, and what to do when the user acts on its notification.
    struct CHooks
    {
        // The serial of the row just added for this alert (CHeadlineListModel::Serial).
        std::function<std::uint64_t(const CAlert&)> rowOf;
        // A click on a notification (open false) or its "Open" action (open true).
        std::function<void(CAlert::EKind kind, std::uint64_t row, const std::string& link, bool open)> activate;
        // Shows a tray message; false when there is no tray to show it.
        std::function<bool(const QString& summary, const QString& body)> trayMessage;
    };

    // The switches live in the profile, section "Notification": "Desktop" (default 1) and "DesktopCustom"
    // (default 0, Custom bar rows too).
    CDesktopNotifier(IProfile& profile, const QDBusConnection& bus, CHooks hooks, QObject* parent = nullptr);
    ~CDesktopNotifier() override;

    void Alert(const CAlert& alert) override;

    // The program's icon as the service shows it: a file path (the service cannot read our resources).
    void SetIconPath(const QString& path) { m_iconPath = path; }
    // Tests shorten the window so that the folded notification comes without a minute's wait.
    void SetWindowMs(int ms) { m_windowMs = ms; }
    int Folded() const { return m_folded; }
    // A click on the last tray message shown in place of a notification.
    void TrayMessageClicked();

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    struct CShown
    {
        CAlert::EKind kind;
        std::uint64_t row;
        std::string link;
    };

    bool ServiceOnBus();
    void Show(const QString& summary, const QString& body, const CShown& target);
    void FlushFolded();
    bool Allowed(); // within the burst limit; counts it when it is

    IProfile& m_profile;
    QDBusConnection m_bus;
    CHooks m_hooks;
    QString m_iconPath;
    int m_windowMs = kWindowMs;
    QElapsedTimer m_clock;
    std::deque<qint64> m_sentAt; // when the notifications of the current window went out
    int m_folded = 0;            // alerts held back since the last notification
    QTimer m_foldTimer;
    std::map<uint, CShown> m_shown; // by the service's notification id
    CShown m_lastTray{};            // a tray message has no id: a click goes to the last one
    bool m_haveLastTray = false;
};
