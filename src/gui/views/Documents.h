#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct CGuiServices;
class CChildFrame;
class CDocTemplate;
class QWidget;

// A document of this program holds no data: it names its windows and is never modified, so closing one
// writes nothing and asks nothing.
class CDocument : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDocument)
public:
    explicit CDocument(CDocTemplate& docTemplate);
    ~CDocument() override;

    CDocTemplate& Template() const { return m_template; }
    const QString& Title() const { return m_title; }
    void SetTitle(const QString& title);

    // In the order the windows were opened.
    const std::vector<CChildFrame*>& Frames() const { return m_frames; }
    QWidget* FirstView() const;

signals:
    void titleChanged(const QString& title);

private:
    friend class CChildFrame;
    void AddFrame(CChildFrame* frame);
    // The last window gone closes the document.
    void RemoveFrame(CChildFrame* frame);
    void NumberFrames();

    CDocTemplate& m_template;
    QString m_title;
    std::vector<CChildFrame*> m_frames;
};

class BrowseDoc final : public CDocument
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowseDoc)
public:
    using CDocument::CDocument;
};

class CZellickDoc final : public CDocument
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CZellickDoc)
public:
    using CDocument::CDocument;
};

// One kind of window: which document and view it is made of, and whether it brings a menu and an icon.
class CDocTemplate final
{
public:
    // Indexes of the '\n'-separated document string.
    enum EDocString
    {
        kWindowTitle = 0,
        kDocName = 1,
        kFileNewName = 2,
        kFilterName = 3,
        kFilterExt = 4,
        kRegFileTypeId = 5,
        kRegFileTypeName = 6,
    };
    using DocumentFactory = std::function<CDocument*(CDocTemplate&)>;
    using ViewFactory = std::function<QWidget*(CGuiServices&, QWidget* parent)>;
    using InitialUpdate = std::function<void(QWidget* view, CDocument& document)>;

    CDocTemplate(const QString& docString, DocumentFactory makeDocument, ViewFactory makeView,
                 InitialUpdate initialUpdate, bool ownMenu, const QIcon& icon = QIcon());
    ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    QString DocString(EDocString index) const;
    QString DocName() const { return DocString(kDocName); }
    QString FileNewName() const { return DocString(kFileNewName); }
    bool HasOwnMenu() const { return m_ownMenu; }
    const QIcon& Icon() const { return m_icon; }

    // Open documents, oldest first.
    const std::vector<CDocument*>& Documents() const { return m_documents; }
    // A new untitled document, titled as the framework numbers them: "Web1", "Web2", ...
    CDocument* CreateDocument();
    QWidget* CreateView(CGuiServices& services, QWidget* parent) const;
    void InitialUpdateView(QWidget* view, CDocument& document) const;

private:
    friend class CDocument;
    void RemoveDocument(CDocument* document);

    QStringList m_docStrings;
    DocumentFactory m_makeDocument;
    ViewFactory m_makeView;
    InitialUpdate m_initialUpdate;
    bool m_ownMenu;
    QIcon m_icon;
    int m_untitledCount = 0;
    std::vector<CDocument*> m_documents;
};
