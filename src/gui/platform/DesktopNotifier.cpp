/*
 * Turns each alert into a call to the notification service, or a tray message when the service is
 * absent or the call fails. Alert() checks the switches, then the burst limit: what passes goes to
 * Show(), the rest is only counted until the timer runs FlushFolded(). Show() files the target
 * under the id in the service's reply, and the later click and close signals find it by that id.
 * All of this relies on the event loop, which delivers the replies, signals and timer.
 */
#include "gui/platform/DesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

#include "core/ports/IProfile.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/HeadlineListModel.h"

namespace {
const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
constexpr std::size_t kRemembered = 200; // notifications whose clicks are still answered
} // namespace

CDesktopNotifier::CDesktopNotifier(IProfile& profile, const QDBusConnection& bus, CHooks hooks, QObject* parent)
    : QObject(parent), m_profile(profile), m_bus(bus), m_hooks(std::move(hooks))
{
    // The send times and the timer delays are both measured on this clock, so it has to run before
    // the first alert.
    m_clock.start();
    m_foldTimer.setSingleShot(true);
    connect(&m_foldTimer, &QTimer::timeout, this, &CDesktopNotifier::FlushFolded);
    if (m_bus.isConnected()) {
        m_bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(OnActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(OnNotificationClosed(uint, uint)));
    }
}

CDesktopNotifier::~CDesktopNotifier() = default;

void CDesktopNotifier::Alert(const CAlert& alert)
{
    if (m_profile.GetInt("Notification", "Desktop", 1) == 0) {
        return;
    }
    if (alert.kind == CAlert::EKind::Custom && m_profile.GetInt("Notification", "DesktopCustom", 0) == 0) {
        return;
    }
    // The timer is set for the moment the oldest send leaves the window: sent at 1000, window
    // 60000, now 21000 gives 1000 + 60000 - 21000 = 40000 ms. A refusal means m_sentAt holds at
    // least kBurst entries, so front() exists.
    if (!Allowed()) {
        ++m_folded;
        if (!m_foldTimer.isActive()) {
            m_foldTimer.start(static_cast<int>(qMax<qint64>(0, m_sentAt.front() + m_windowMs - m_clock.elapsed())));
        }
        return;
    }
    const QString symbol = DecodeStoredText(alert.symbol);
    const QString summary =
        alert.kind == CAlert::EKind::Phrase ? symbol + ": " + DecodeStoredText(alert.phrase) : symbol + ": Custom list";
    QString body = DecodeStoredText(alert.headline);
    if (!alert.provider.empty()) {
        body += "\n" + DecodeStoredText(alert.provider);
    }
    // Without the hook the row is 0, the same value the folded notification uses for no row.
    const std::uint64_t row = m_hooks.rowOf ? m_hooks.rowOf(alert) : 0;
    const CShown target{alert.kind, row, alert.link};
    Show(summary, body, target);
}

// A sliding window: sends of m_windowMs or longer ago are dropped from the front, and a refused
// call is not recorded. Call it once per notification, since a true result uses up a place.
bool CDesktopNotifier::Allowed()
{
    const qint64 now = m_clock.elapsed();
    while (!m_sentAt.empty() && now - m_sentAt.front() >= m_windowMs) {
        m_sentAt.pop_front();
    }
    if (static_cast<int>(m_sentAt.size()) >= kBurst) {
        return false;
    }
    m_sentAt.push_back(now);
    return true;
}

void CDesktopNotifier::FlushFolded()
{
    if (m_folded == 0) {
        return;
    }
    // The folded notification takes a place in the window like any other. If newer alerts have
    // filled it, the count is kept and the timer starts again.
    if (!Allowed()) {
        m_foldTimer.start(static_cast<int>(qMax<qint64>(0, m_sentAt.front() + m_windowMs - m_clock.elapsed())));
        return;
    }
    const int folded = m_folded;
    m_folded = 0;
    // A click on it raises the window on no row in particular.
    const CShown target{CAlert::EKind::Phrase, 0, std::string()};
    Show(folded == 1 ? QString("1 more alert") : QString("%1 more alerts").arg(folded), QString(), target);
}

// Asked before each notification, so a service that appears or goes away while the program runs is
// noticed.
bool CDesktopNotifier::ServiceOnBus()
{
    QDBusConnectionInterface* bus = m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (!bus) {
        return false;
    }
    if (bus->isServiceRegistered(kService).value()) {
        return true;
    }
    // A service the bus starts on the first call counts as there.
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

void CDesktopNotifier::Show(const QString& summary, const QString& body, const CShown& target)
{
    // Captures copies because it may run from the reply handler, after Show() has returned. The
    // target is kept only if the tray took the message, so a click never leads to one that was not
    // shown.
    auto toTray = [this, summary, body, target] {
        if (m_hooks.trayMessage && m_hooks.trayMessage(summary, body)) {
            m_lastTray = target;
            m_haveLastTray = true;
        }
    };
    if (!ServiceOnBus()) {
        toTray();
        return;
    }
    // The list alternates key and label. The keys come back in OnActionInvoked(), so both places
    // must use the same words.
    QStringList actions{"default", "Show"};
    if (!target.link.empty()) {
        actions << "open"
                << "Open";
    }
    QVariantMap hints;
    // Lets the service group our notifications under the program's own entry.
    if (!QGuiApplication::desktopFileName().isEmpty()) {
        hints.insert("desktop-entry", QGuiApplication::desktopFileName());
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // Bodies are plain text: servers that read markup show "&" and "<" as they stand only when escaped.
    call << QString("Tallyvane") << uint(0) << m_iconPath << summary << body.toHtmlEscaped() << actions << hints
         << int(-1);
    // Sent without waiting, so a slow service does not freeze the window. The watcher is a child
    // of this object, and the handler is dropped with it.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const CShown shown = target;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, shown, toTray](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            // The service went away between the look and the call.
            toTray();
            return;
        }
        // The map is ordered by id, so the entry given up is the one with the lowest id.
        if (m_shown.size() >= kRemembered) {
            m_shown.erase(m_shown.begin());
        }
        m_shown[reply.value()] = shown;
    });
}

void CDesktopNotifier::OnActionInvoked(uint id, const QString& action)
{
    auto it = m_shown.find(id);
    if (it == m_shown.end() || !m_hooks.activate) {
        return;
    }
    // A copy, so that the target outlives its map entry should that be erased while the hook runs.
    const CShown shown = it->second;
    if (action == "open") {
        m_hooks.activate(shown.kind, shown.row, shown.link, true);
    } else if (action == "default") {
        m_hooks.activate(shown.kind, shown.row, std::string(), false);
    }
}

void CDesktopNotifier::TrayMessageClicked()
{
    if (m_haveLastTray && m_hooks.activate) {
        m_hooks.activate(m_lastTray.kind, m_lastTray.row, std::string(), false);
    }
}

void CDesktopNotifier::OnNotificationClosed(uint id, uint)
{
    m_shown.erase(id);
}
