#include "gui/views/BrowseView.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QWebEnginePage>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

// Links in a page cannot take the window to a local file or another scheme either.
class CBrowsePage final : public QWebEnginePage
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

BrowseView::BrowseView(CWebViewHooks hooks, QWidget* parent) : QWebEngineView(parent), m_hooks(std::move(hooks))
{
    setObjectName("browseView");
    setPage(new CBrowsePage(this));
    connect(this, &QWebEngineView::titleChanged, this, &BrowseView::OnTitleChange);
}

void BrowseView::SetTitleSink(std::function<void(const QString&)> sink)
{
    m_titleSink = std::move(sink);
}

void BrowseView::OnInitialUpdate()
{
    Navigate2(m_hooks.homePage);
}

bool BrowseView::Navigate2(const std::string& url)
{
    QUrl address(m_hooks.decode ? m_hooks.decode(url) : QString::fromUtf8(url.data(), qsizetype(url.size())));
    if (!IsWebAddress(address)) {
        if (m_hooks.refused)
            m_hooks.refused(url);
        return false;
    }
    load(address);
    return true;
}

void BrowseView::OnTitleChange(const QString& title)
{
    if (m_titleSink && !title.isEmpty())
        m_titleSink(title);
}

extern "C" QWidget* TallyvaneMakeWebView(const CWebViewHooks& hooks, QWidget* parent)
{
    // Loaded after the application object, so no OpenGL context was made to share. The page is drawn in
    // software, and Qt WebEngine, which reads the shared context's format, gets one that is never created.
    static const bool software = [] {
        if (QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) && qt_gl_global_share_context())
            return false;
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        if (!qt_gl_global_share_context())
            qt_gl_set_global_share_context(new QOpenGLContext(qApp));
        return true;
    }();
    (void)software;
    return new BrowseView(hooks, parent);
}
