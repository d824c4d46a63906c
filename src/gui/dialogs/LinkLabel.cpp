/*
 * Makes a label behave as a hyperlink. Pointer events switch the hover state, from which the font
 * and colour follow, and a left click runs OpenTarget. That hands the address to a replacement
 * function or starts the desktop's opener as a separate process, and the outcome arrives in
 * Opened, which sets the visited mark or reports the failure. Attach has to run first, because it
 * makes the two fonts that the hover and underline code switches between.
 */
#include "gui/dialogs/LinkLabel.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "core/ports/IPrompter.h"

std::function<bool(const QUrl&)> CLinkLabel::s_openUrl;
std::function<bool(const QUrl&)> CLinkLabel::s_openInBrowser;
QString CLinkLabel::s_opener = QStringLiteral("xdg-open");

const char* const CLinkLabel::kOpenFailedText = "Unable to open hyperlink:\n\n";
// The desktop's opener reports no reason, so every failure reads as the missing association.
const char* const CLinkLabel::kNoApplicationText =
    "There is no application associated\nwith the given filename extension.";

namespace {
// How long the opener may keep running before it is taken to have succeeded.
constexpr int kOpenerPatienceMs = 5000;
} // namespace

CLinkLabel::CLinkLabel(QWidget* parent) : QLabel(parent)
{
    // Plain text keeps a caption with markup characters from being read as rich text. Mouse
    // tracking delivers moves without a button held, which mouseMoveEvent needs to bring the hover
    // back after a click.
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
}

void CLinkLabel::Attach()
{
    if (m_target.isEmpty()) {
        m_target = text();
    }
    if (text().isEmpty()) {
        setText(m_target);
    }
    // Taken from the font in use now, so a font set on the label later would be replaced at the
    // next hover change.
    m_normalFont = font();
    m_underlinedFont = m_normalFont;
    m_underlinedFont.setUnderline(true);
    FitToText();
    setCursor(Qt::PointingHandCursor);
    m_attached = true;
    UpdateColour();
}

void CLinkLabel::FitToText()
{
    const QRect window = geometry();
    // What surrounds the text: the frame and contents margins, plus the label's own margin on both
    // sides.
    const QSize border = size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
    // Measured in the underlined font, so the label still fits when hovering switches to it.
    const QSize measured = QFontMetrics(m_underlinedFont).size(0, text()) + border;

    QRect fitted = window;
    if (alignment() & Qt::AlignVCenter) {
        // Moving the top leaves the bottom edge in place, so the height is set afterwards; left
        // and width go in the same order.
        fitted.setTop(window.top() + (window.height() - measured.height()) / 2);
    }
    fitted.setHeight(measured.height());
    if (alignment() & Qt::AlignHCenter) {
        // A label at left 10, 100 wide with 60 of text, moves to 10 + 40 / 2 = 30 when centred and
        // to 10 + 100 - 60 = 50 when right-aligned. Otherwise it stays at 10.
        fitted.setLeft(window.left() + (window.width() - measured.width()) / 2);
    } else if (alignment() & Qt::AlignRight) {
        fitted.setLeft(window.left() + window.width() - measured.width());
    }
    fitted.setWidth(measured.width());
    // A layout keeps the size and places the label by the item's alignment.
    setFixedSize(fitted.size());
    setGeometry(fitted);
}

void CLinkLabel::SetUnderlineMode(int mode)
{
    // Before Attach the fonts are not made, so the mode is just stored.
    if (mode != m_underlineMode && m_attached) {
        setFont(mode == kUnderlineAlways ? m_underlinedFont : m_normalFont);
        update();
    }
    m_underlineMode = mode;
}

void CLinkLabel::MarkVisited(bool visited)
{
    m_visited = visited;
    if (m_attached) {
        UpdateColour();
    }
}

QColor CLinkLabel::TextColour() const
{
    // Hovering outranks visited: a visited link also turns to the hover colour under the pointer.
    if (m_hovering) {
        return kHoverColour;
    }
    return m_visited ? kVisitedColour : kLinkColour;
}

void CLinkLabel::UpdateColour()
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, TextColour());
    setPalette(colours);
    update();
}

void CLinkLabel::StartHover()
{
    // Mouse moves call this over and over; the early return spares a new palette and repaint each
    // time.
    if (m_hovering) {
        return;
    }
    m_hovering = true;
    if (m_underlineMode == kUnderlineHover) {
        setFont(m_underlinedFont);
    }
    UpdateColour();
}

void CLinkLabel::EndHover()
{
    // Has no early return like StartHover's: OpenTarget may have cleared the flag already while
    // the underline is still on, and leaving must take it off.
    m_hovering = false;
    if (m_underlineMode != kUnderlineAlways) {
        setFont(m_normalFont);
    }
    UpdateColour();
}

void CLinkLabel::enterEvent(QEnterEvent* event)
{
    StartHover();
    QLabel::enterEvent(event);
}

void CLinkLabel::leaveEvent(QEvent* event)
{
    EndHover();
    QLabel::leaveEvent(event);
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held the label keeps receiving moves from outside its area, and those must
    // not start a hover.
    if (rect().contains(event->position().toPoint())) {
        StartHover();
    }
    QLabel::mouseMoveEvent(event);
}

void CLinkLabel::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button clears the flag, so a left release after it does not count as a
    // click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Both press and release must be the left button's, with the release inside the label, so
    // dragging off it cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) {
        OpenTarget();
    }
}

void CLinkLabel::OpenTarget()
{
    // Lets the link take its visited or plain colour with the pointer still on it; the next mouse
    // move starts the hover again.
    m_hovering = false;
    // Accepts an address typed without a scheme and supplies one.
    const QUrl url = QUrl::fromUserInput(m_target);
    if (!url.isValid()) {
        Opened(false, url);
        return;
    }
    if (s_openUrl) {
        Opened(s_openUrl(url), url);
        return;
    }
    // Searches the PATH; an empty result means that no opener is installed.
    const QString program = QStandardPaths::findExecutable(s_opener);
    if (program.isEmpty()) {
        Opened(false, url);
        return;
    }
    // The opener's exit status says whether something took the link; the window goes on meanwhile. The process
    // belongs to the application, so a dialog closed before it ends does not end it.
    auto* process = new QProcess(qApp);
    process->setProgram(program);
    // An encoded address starts with its scheme, so the opener cannot take it for an option.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Exit, failed start and the timer can each report, and the first one wins. An opener that
    // fails after 7 s comes too late: the timer answered at 5 s that the link was opened.
    auto answered = std::make_shared<bool>(false);
    // Becomes null if the label is destroyed while the opener runs, and the answer is then
    // dropped.
    QPointer<CLinkLabel> label(this);
    auto answer = [label, url, answered](bool opened) {
        if (*answered) {
            return;
        }
        *answered = true;
        if (label) {
            label->Opened(opened, url);
        }
    };
    connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        // A process that failed to start never emits finished, so it is answered and deleted here.
        // After a crash finished does follow, and that handler does both.
        if (error == QProcess::FailedToStart) {
            answer(false);
            process->deleteLater();
        }
    });
    // Without a desktop, the opener waits for the browser it started; still running, it has found one.
    QTimer::singleShot(kOpenerPatienceMs, process, [answer] { answer(true); });
    // Started after the connections are made, so that an early failure is not missed.
    process->start();
}

void CLinkLabel::Opened(bool byDesktop, const QUrl& url)
{
    // The desktop's opener already falls back on the web browser; a test's opener may not.
    bool opened = byDesktop;
    // An address that could not be parsed is not passed to the fallback.
    if (!opened && url.isValid() && s_openInBrowser) {
        opened = s_openInBrowser(url);
    }
    // Runs on failure too, so a failed open takes away an earlier visited mark.
    MarkVisited(opened);
    if (opened) {
        return;
    }
    QApplication::beep();
    const QString message = QString::fromLatin1(kOpenFailedText) + QString::fromLatin1(kNoApplicationText);
    if (m_prompter) {
        m_prompter->Message(message.toStdString(), EPromptIcon::Exclamation);
    } else {
        QMessageBox::warning(window(), QStringLiteral("Tallyvane"), message);
    }
}
