#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <functional>

class IPrompter;
class QUrl;

// A static text that looks and acts like a hyperlink: coloured, underlined, a hand cursor, and a click
// opens its target through the desktop's opener (xdg-open, given the target as its one argument: no shell).
class CLinkLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CLinkLabel)
public:
    explicit CLinkLabel(QWidget* parent = nullptr);

    static constexpr QColor kLinkColour{0, 0, 238};
    static constexpr QColor kVisitedColour{85, 26, 139};
    static constexpr QColor kHoverColour{255, 0, 0};

    // 1 always underlined, 0 never, -1 only while the pointer is over the label.
    static constexpr int kUnderlineAlways = 1;
    static constexpr int kUnderlineNever = 0;
    static constexpr int kUnderlineHover = -1;

    // Takes the label as the dialog laid it out: an empty target becomes the text and an empty text the
    // target, the fonts are made, and the label is fitted to its text keeping its left edge, centre or right
    // edge as its alignment says. The dialog sets the target and underline mode afterwards.
    void Attach();

    void SetLinkTarget(const QString& target) { m_target = target; }
    QString LinkTarget() const { return m_target; }
    void SetUnderlineMode(int mode);
    int UnderlineMode() const { return m_underlineMode; }
    void MarkVisited(bool visited);
    bool Visited() const { return m_visited; }
    bool Hovering() const { return m_hovering; }
    // Where an open failure is reported; without one a message box of the label's own is shown.
    void SetPrompter(IPrompter* prompter) { m_prompter = prompter; }

    // The colour the text is drawn in now.
    QColor TextColour() const;

    // What a click does: start the opener without waiting for it; when it ends, mark the label visited, or beep
    // and say why it failed.
    void OpenTarget();

    // Replace the desktop's opener and add a web-browser fallback (tests); true when the target was opened.
    // Without s_openUrl, s_opener is the program run (tests name one that fails).
    static std::function<bool(const QUrl& url)> s_openUrl;
    static std::function<bool(const QUrl& url)> s_openInBrowser;
    static QString s_opener;

    static const char* const kOpenFailedText;
    static const char* const kNoApplicationText;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The opener's answer; the label is visited only when something took the link.
    void Opened(bool byDesktop, const QUrl& url);
    void StartHover();
    void EndHover();
    void UpdateColour();
    void FitToText();

    QString m_target;
    bool m_hovering = false;
    bool m_visited = false;
    bool m_attached = false;
    bool m_pressed = false;
    int m_underlineMode = kUnderlineHover;
    QFont m_normalFont;
    QFont m_underlinedFont;
    IPrompter* m_prompter = nullptr;
};
