#include "gui/mainwnd/MainWinPos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdio>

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

// The outer rectangle, as the window manager draws it.
void PlaceOuter(QWidget* window, const QRect& outer)
{
    // The platform window tells its frame margins once it exists; creating it does not show it.
    window->winId();
    const QSize decoration = window->frameGeometry().size() - window->geometry().size();
    window->move(outer.topLeft());
    window->resize((outer.size() - decoration).expandedTo(QSize(1, 1)));
    // Some window managers tell the frame only once the window is on screen; the window corrects its size then,
    // or it would grow by its frame at every start.
    window->setProperty(CMainWinPos::kPendingOuterSize, decoration.isNull() ? QVariant(outer.size()) : QVariant());
}

} // namespace

const char* const CMainWinPos::kPendingOuterSize = "pendingOuterSize";

void CMainWinPos::ApplyPendingOuterSize(QWidget* window)
{
    const QVariant pending = window->property(kPendingOuterSize);
    const QSize decoration = window->frameGeometry().size() - window->geometry().size();
    if (!pending.isValid() || decoration.isNull())
        return;
    window->setProperty(kPendingOuterSize, QVariant());
    window->resize((pending.toSize() - decoration).expandedTo(QSize(1, 1)));
}

bool CMainWinPos::Save(QWidget* window, bool positionOnly)
{
    if (!window)
        return false;
    QRect rect = window->frameGeometry();
    int show = 1;
    if (!positionOnly) {
        const QSize decoration = rect.size() - window->geometry().size();
        rect = window->normalGeometry();
        rect.setSize(rect.size() + decoration);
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
    PlaceOuter(window, rect);
    if (!positionOnly)
        window->setWindowState(n[4] == kShowMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
    return true;
}
