#include "gui/views/BrowseView.h"

#include <QWebEnginePage>

#include "gui/app/GuiServices.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/Documents.h"

namespace {

// Links in a page cannot take the window to a local file or another scheme either.
class CBrowsePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || BrowseView::IsWebAddress(url);
    }
};

} // namespace

BrowseView::BrowseView(CGuiServices& services, QWidget* parent) : QWebEngineView(parent), m_services(services)
{
    setObjectName("browseView");
    setPage(new CBrowsePage(this));
    connect(this, &QWebEngineView::titleChanged, this, &BrowseView::OnTitleChange);
}

void BrowseView::SetDocument(CDocument* document)
{
    m_document = document;
}

void BrowseView::OnInitialUpdate()
{
    Navigate2(m_services.settings.homePage);
}

bool BrowseView::Navigate2(const std::string& url)
{
    QUrl address(DecodeStoredText(url));
    if (!IsWebAddress(address)) {
        m_services.prompter.Message("Cannot open this address:\n" + url, EPromptIcon::Exclamation);
        return false;
    }
    load(address);
    return true;
}

bool BrowseView::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

void BrowseView::OnTitleChange(const QString& title)
{
    if (m_document && !title.isEmpty())
        m_document->SetTitle(title);
}
