#pragma once

#include <QMdiSubWindow>

class CDocTemplate;
class CDocument;

// The MDI child of every window: one view of one document, always shown maximised, with no system menu and
// no caption buttons of its own.
class CChildFrame final : public QMdiSubWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CChildFrame)
public:
    CChildFrame(CDocument& document, QWidget* view, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CDocument* Document() const { return m_document; }
    CDocTemplate& Template() const { return m_template; }
    QWidget* View() const { return widget(); }

    // Whatever show state was asked for, the frame comes up maximised.
    void ActivateFrame();
    // The document's title, with ":n" when the document has several windows.
    void SetWindowNumber(int number);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Tab leaves the window for the main window's next control instead of going round inside it.
    bool focusNextPrevChild(bool next) override;

private:
    void UpdateCaption();
    void Detach();

    CDocTemplate& m_template;
    CDocument* m_document;
    int m_windowNumber = 0;
};
