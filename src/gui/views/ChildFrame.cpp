/*
 * Ties one MDI subwindow to one document while the window is open. The constructor registers the
 * frame with the document, and new titles and window numbers then both end in UpdateCaption.
 * Closing or destroying the frame runs Detach, which breaks the tie once.
 */
#include "gui/views/ChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "gui/views/Documents.h"

CChildFrame::CChildFrame(CDocument& document, QWidget* view, QWidget* parent)
    : QMdiSubWindow(parent), m_template(document.Template()), m_document(&document)
{
    // A title bar but no system menu and no minimise, maximise or close buttons.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setSystemMenu(nullptr);
    setAttribute(Qt::WA_DeleteOnClose);
    if (!m_template.Icon().isNull())
        setWindowIcon(m_template.Icon());
    setWidget(view);
    connect(m_document, &CDocument::titleChanged, this, &CChildFrame::UpdateCaption);
    // AddFrame calls back into SetWindowNumber on each of the document's frames, so a second
    // window gives the captions "Web1:1" and "Web1:2".
    m_document->AddFrame(this);
    UpdateCaption();
}

CChildFrame::~CChildFrame()
{
    Detach();
}

void CChildFrame::ActivateFrame()
{
    showMaximized();
    if (mdiArea())
        mdiArea()->setActiveSubWindow(this);
}

void CChildFrame::SetWindowNumber(int number)
{
    m_windowNumber = number;
    UpdateCaption();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    QMdiSubWindow::closeEvent(event);
    // Gone from its document at once, so the next look-up opens a new window rather than finding this one.
    if (event->isAccepted())
        Detach();
}

void CChildFrame::UpdateCaption()
{
    if (!m_document)
        return;
    QString caption = m_document->Title();
    if (m_windowNumber > 0)
        caption += ":" + QString::number(m_windowNumber);
    setWindowTitle(caption);
}

void CChildFrame::Detach()
{
    if (!m_document)
        return;
    CDocument* document = m_document;
    // Cleared first, so the destructor's call after an accepted close returns at once.
    m_document = nullptr;
    disconnect(document, nullptr, this, nullptr);
    // Comes last, since losing its final frame makes the document schedule its own deletion.
    document->RemoveFrame(this);
}

bool CChildFrame::focusNextPrevChild(bool next)
{
    bool moved = false;
    // Looked up by name, so this class needs no main window type; without such a method Qt's own
    // focus order applies.
    if (QWidget* frame = window();
        frame && frame != this && frame->metaObject()->indexOfMethod("MoveFocus(bool)") >= 0 &&
        QMetaObject::invokeMethod(frame, "MoveFocus", Q_RETURN_ARG(bool, moved), Q_ARG(bool, next))) {
        return moved;
    }
    return QMdiSubWindow::focusNextPrevChild(next);
}
