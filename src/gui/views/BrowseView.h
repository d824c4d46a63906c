#pragma once

#include <QPointer>
#include <QWebEngineView>
#include <string>

struct CGuiServices;
class CDocument;

// A web page inside the program. Only http and https addresses are navigated.
class BrowseView : public QWebEngineView
{
    Q_OBJECT
public:
    BrowseView(CGuiServices& services, QWidget* parent = nullptr);

    // The page title becomes the document's title, and so the window's caption.
    void SetDocument(CDocument* document);
    // Goes to the home page.
    void OnInitialUpdate();
    // Shows the address; any other scheme than http and https is refused with a message.
    bool Navigate2(const std::string& url);

    static bool IsWebAddress(const QUrl& url);

private:
    void OnTitleChange(const QString& title);

    CGuiServices& m_services;
    QPointer<CDocument> m_document;
};
