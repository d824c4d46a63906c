/*
 * Keeps the books on open windows: a template lists its documents and a document lists its frames.
 * Adding or removing a frame renumbers the rest, and removing the last one makes the template drop
 * the document.
 */
#include "gui/views/Documents.h"

#include <algorithm>

#include "gui/views/ChildFrame.h"

CDocument::CDocument(CDocTemplate& docTemplate) : m_template(docTemplate) {}

CDocument::~CDocument() = default;

void CDocument::SetTitle(const QString& title)
{
    // An unchanged title emits nothing, so captions are not rebuilt for it.
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(m_title);
}

QWidget* CDocument::FirstView() const
{
    return m_frames.empty() ? nullptr : m_frames.front()->View();
}

void CDocument::AddFrame(CChildFrame* frame)
{
    m_frames.push_back(frame);
    NumberFrames();
}

void CDocument::RemoveFrame(CChildFrame* frame)
{
    m_frames.erase(std::remove(m_frames.begin(), m_frames.end(), frame), m_frames.end());
    if (m_frames.empty())
        m_template.RemoveDocument(this);
    else
        NumberFrames();
}

void CDocument::NumberFrames()
{
    // One frame gets 0, meaning no suffix; three get 1, 2 and 3 in opening order. When the first
    // of three closes, the others become 1 and 2.
    int number = m_frames.size() > 1 ? 1 : 0;
    for (CChildFrame* frame : m_frames)
        frame->SetWindowNumber(number ? number++ : 0);
}

CDocTemplate::CDocTemplate(const QString& docString, DocumentFactory makeDocument, ViewFactory makeView,
                           InitialUpdate initialUpdate, bool ownMenu, const QIcon& icon)
    : m_docStrings(docString.split('\n')), m_makeDocument(std::move(makeDocument)), m_makeView(std::move(makeView)),
      m_initialUpdate(std::move(initialUpdate)), m_ownMenu(ownMenu), m_icon(icon)
{
}

CDocTemplate::~CDocTemplate()
{
    // Reaches only documents still listed; those taken out by RemoveDocument are left to
    // deleteLater.
    for (CDocument* document : m_documents)
        delete document;
}

QString CDocTemplate::DocString(EDocString index) const
{
    return index < m_docStrings.size() ? m_docStrings[index] : QString();
}

CDocument* CDocTemplate::CreateDocument()
{
    CDocument* document = m_makeDocument(*this);
    // The count never goes down, so after "Web1" is closed the next one is still "Web2".
    document->SetTitle(DocName() + QString::number(++m_untitledCount));
    m_documents.push_back(document);
    return document;
}

QWidget* CDocTemplate::CreateView(CGuiServices& services, QWidget* parent) const
{
    return m_makeView(services, parent);
}

void CDocTemplate::InitialUpdateView(QWidget* view, CDocument& document) const
{
    if (m_initialUpdate)
        m_initialUpdate(view, document);
}

void CDocTemplate::RemoveDocument(CDocument* document)
{
    // Unlisted at once, so Documents() no longer offers it and the destructor cannot delete it a
    // second time.
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), document), m_documents.end());
    // The caller may still be inside one of the document's signals.
    document->deleteLater();
}
