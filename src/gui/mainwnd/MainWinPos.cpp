#include "gui/mainwnd/MainWinPos.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <optional>

#include "core/ports/IProfile.h"

namespace {

const char* const kSection = "Init";
const char* const kValue = "MainWinPos";

// The show commands the value carries in its full form.
const int kShowNormal = 1;
const int kShowMinimized = 2;
const int kShowMaximized = 3;

// Less than this much of the window on a screen, and it cannot be grabbed back.
const int kMinVisibleWidth = 100;
const int kMinVisibleHeight = 50;
// A stored minimised rectangle is about the size of a caption.
const int kMinWidth = 200;
const int kMinHeight = 150;
const QSize kDefaultSize(800, 600);
// How long a window manager may take to frame a new window; one without frames never does.
const int kFramePollMs = 20;
const int kFrameWaitMs = 3000;
// A rectangle counts as the normal one once the window manager has not called the window maximised right after.
const int kNormalSettleMs = 100;

bool ParseSix(const QString& text, int (&numbers)[6])
{
    const QStringList parts = text.split(',');
    if (parts.size() != 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

bool OnSomeScreen(const QRect& rect)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        QRect shown = screen->availableGeometry().intersected(rect);
        if (shown.width() >= kMinVisibleWidth && shown.height() >= kMinVisibleHeight)
            return true;
    }
    return false;
}

QRect BroughtBack(const QRect& rect, const QSize& minimum)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return rect;
    const QRect area = primary->availableGeometry();
    QSize size = rect.width() < kMinWidth || rect.height() < kMinHeight ? kDefaultSize : rect.size();
    size = size.expandedTo(minimum).boundedTo(area.size());
    QPoint topLeft(qBound(area.left(), rect.left(), area.left() + area.width() - size.width()),
                   qBound(area.top(), rect.top(), area.top() + area.height() - size.height()));
    return QRect(topLeft, size);
}

// The available area of the screen that shows most of the rectangle.
QRect AreaFor(const QRect& rect)
{
    QRect best;
    int bestShown = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(rect);
        const int area = shown.isEmpty() ? 0 : shown.width() * shown.height();
        if (area > bestShown) {
            bestShown = area;
            best = screen->availableGeometry();
        }
    }
    return best;
}

// A rectangle larger than its screen, made as large as the screen and moved onto it.
QRect FittedToScreen(const QRect& rect)
{
    const QRect area = AreaFor(rect);
    if (area.isEmpty() || (rect.width() <= area.width() && rect.height() <= area.height()))
        return rect;
    const QSize size = rect.size().boundedTo(area.size());
    const QPoint topLeft(qBound(area.left(), rect.left(), area.left() + area.width() - size.width()),
                         qBound(area.top(), rect.top(), area.top() + area.height() - size.height()));
    return QRect(topLeft, size);
}

// The frame as the platform knows it now; a widget's own frameGeometry() may keep margins it read before the
// window manager told them.
QRect Outer(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? window->geometry().marginsAdded(handle->frameMargins()) : window->frameGeometry();
}

QSize Decoration(const QWidget* window)
{
    return Outer(window).size() - window->geometry().size();
}

// Puts the frame on the outer rectangle. Top-level moves place the frame; sizes are the inner area's.
void PlaceOuter(QWidget* window, const QRect& outer)
{
    window->move(outer.topLeft());
    window->resize((outer.size() - Decoration(window)).expandedTo(QSize(1, 1)));
}

// Lives as a child of the window. A window manager frames a window only after it is shown, and says how thick
// the frame is later still; until then the inner area cannot be sized from the outer rectangle, so the place
// asked for is applied again once the frame is known. It also remembers the last normal outer rectangle, which
// a maximised window no longer tells.
class CPlacementKeeper final : public QObject
{
public:
    explicit CPlacementKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName("placementKeeper");
        window->installEventFilter(this);
        m_poll.setInterval(kFramePollMs);
        connect(&m_poll, &QTimer::timeout, this, [this] { CheckFrame(); });
        m_settle.setSingleShot(true);
        m_settle.setInterval(kNormalSettleMs);
        connect(&m_settle, &QTimer::timeout, this, [this] { Remember(); });
        // Platforms that draw no frames place the window as asked at once.
        const QString platform = QGuiApplication::platformName();
        m_framesDrawn = platform != "offscreen" && platform != "minimal";
    }

    void Want(const QRect& outer)
    {
        m_wanted = outer;
        m_framed = false;
        if (m_window->isVisible())
            StartWaiting();
    }

    QRect LastNormal() const { return m_normal.isNull() ? Outer(m_window) : m_normal; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!m_framed)
                StartWaiting();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (!m_framed)
                CheckFrame();
            else
                m_settle.start();
            break;
        case QEvent::WindowStateChange:
            // The window manager may give the maximised rectangle before it says the window is maximised.
            if (!Normal())
                m_settle.stop();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool Normal() const
    {
        return !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    }

    void Remember()
    {
        if (!Normal() || !m_window->isVisible())
            return;
        m_normal = Outer(m_window);
    }

    void StartWaiting()
    {
        m_waited.restart();
        m_poll.start();
        CheckFrame();
    }

    void CheckFrame()
    {
        if (m_framed || !m_window->isVisible())
            return;
        const bool hasFrame = !m_framesDrawn || !Decoration(m_window).isNull();
        if (!hasFrame && m_waited.isValid() && m_waited.elapsed() < kFrameWaitMs)
            return;
        m_framed = true;
        m_poll.stop();
        if (Normal()) {
            const QRect outer = FittedToScreen(m_wanted ? *m_wanted : Outer(m_window));
            if (outer != Outer(m_window))
                PlaceOuter(m_window, outer);
        }
        Remember();
    }

    QWidget* m_window;
    std::optional<QRect> m_wanted;
    bool m_framed = false;
    QTimer m_poll;
    QElapsedTimer m_waited;
    bool m_framesDrawn = true;
    QTimer m_settle;
    QRect m_normal;
};

CPlacementKeeper* KeeperOf(QWidget* window)
{
    return window->findChild<CPlacementKeeper*>("placementKeeper", Qt::FindDirectChildrenOnly);
}

} // namespace

void CMainWinPos::Track(QWidget* window)
{
    if (window && !KeeperOf(window))
        new CPlacementKeeper(window);
}

bool CMainWinPos::Save(QWidget* window, bool positionOnly)
{
    if (!window)
        return false;
    CPlacementKeeper* keeper = KeeperOf(window);
    const bool normal = !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    QRect rect = normal || !keeper ? Outer(window) : keeper->LastNormal();
    int show = kShowNormal;
    if (!positionOnly) {
        if (!keeper) {
            const QSize decoration = Decoration(window);
            rect = window->normalGeometry();
            rect.setSize(rect.size() + decoration);
        }
        show = window->isMinimized() ? kShowMinimized : window->isMaximized() ? kShowMaximized : kShowNormal;
    }
    char text[128];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", rect.left(), rect.top(), rect.left() + rect.width(),
                  rect.top() + rect.height(), show, 0);
    return m_profile.SetString(kSection, kValue, text);
}

bool CMainWinPos::Restore(QWidget* window, bool positionOnly)
{
    if (!window)
        return false;
    const QString text = QString::fromStdString(m_profile.GetString(kSection, kValue, ""));
    if (text.isEmpty())
        return false;
    int n[6];
    if (!ParseSix(text, n))
        return false;
    QRect rect(QPoint(n[0], n[1]), QSize(n[2] - n[0], n[3] - n[1]));
    if (rect.width() < kMinWidth || rect.height() < kMinHeight || !OnSomeScreen(rect))
        rect = BroughtBack(rect, window->minimumSizeHint());
    rect = FittedToScreen(rect);
    Track(window);
    PlaceOuter(window, rect);
    KeeperOf(window)->Want(rect);
    if (!positionOnly)
        window->setWindowState(n[4] == kShowMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
    return true;
}
