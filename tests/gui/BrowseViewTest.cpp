/*
 * Tests how the main window opens articles in its "Web" window, with a real web engine loading
 * pages from a small server on this machine. Each test starts the server, puts its home page into
 * the fixture's settings, shows the main window and then opens addresses through OpenArticle(),
 * OpenDocument() or the view itself. Loading happens in the background, so addresses and titles
 * are awaited with generous limits, while refusals are checked at once through the prompter's
 * messages.
 */
#include <QMdiArea>
#include <QSignalSpy>
#include <QtTest>
#include <httplib.h>
#include <thread>

#include "GuiFixture.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/views/BrowseView.h"
#include "gui/views/ChildFrame.h"
#include "gui/views/Documents.h"

namespace {

// Pages on 127.0.0.1: a home page and two articles.
class CPageServer
{
public:
    CPageServer()
    {
        // Small answers are sent at once instead of being held back to be joined with more data.
        m_server.set_tcp_nodelay(true);
        // One request per connection: a browser keeps idle connections open, and stop() would wait them out.
        m_server.set_keep_alive_max_count(1);
        // Makes one handler per page. It keeps only the pointer to the title, which works because
        // the titles are string literals.
        auto page = [](const char* title) {
            return [title](const httplib::Request&, httplib::Response& response) {
                response.set_content(std::string("<html><head><title>") + title + "</title></head><body>" + title +
                                         "</body></html>",
                                     "text/html");
            };
        };
        m_server.Get("/home", page("Home Page"));
        m_server.Get("/article1", page("Article One"));
        m_server.Get("/article2", page("Article Two"));
        // Bound here and not in the thread, so the port is known before Url() can be called.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~CPageServer()
    {
        // stop() has to come first: it ends the listening loop, without which join() would wait
        // for ever.
        m_server.stop();
        m_thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Null when no such window is open, which the tests use to check that none was created.
BrowseView* WebView(CMainFrame& frame)
{
    return qobject_cast<BrowseView*>(frame.FindOpenView("Web"));
}

int WebWindows(CMainFrame& frame)
{
    int count = 0;
    // Counted by the document's template, since the window title changes to that of the page.
    // Subwindows of another class are skipped by the cast.
    for (QMdiSubWindow* window : frame.MdiArea()->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(window); child && child->Template().DocName() == "Web")
            ++count;
    return count;
}

QUrl Q(const std::string& url)
{
    return QUrl(QString::fromStdString(url));
}

} // namespace

class BrowseViewTest : public QObject
{
    Q_OBJECT
private slots:
    void openArticleCreatesReusesAndRecreates();
    void newWebWindowShowsHomePage();
    void refusesOtherSchemes_data();
    void refusesOtherSchemes();
    void pageCannotLeaveTheWeb_data();
    void pageCannotLeaveTheWeb();
};

void BrowseViewTest::openArticleCreatesReusesAndRecreates()
{
    CPageServer server;
    CGuiFixture fx;
    // Points the home page at the local server before the main window exists, so no test depends
    // on an outside site.
    fx.settings.homePage = server.Url("/home");
    CMainFrame frame(fx.services);
    frame.OpenDocument("Tallyvane");
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(!WebView(frame));

    // The first click opens the window, maximised, and shows the article.
    frame.OpenArticle(server.Url("/article1"));
    BrowseView* first = WebView(frame);
    QVERIFY(first);
    QCOMPARE(WebWindows(frame), 1);
    auto* child = qobject_cast<CChildFrame*>(frame.MdiArea()->activeSubWindow());
    QCOMPARE(child->View(), first);
    QVERIFY(child->isMaximized());
    // Address and title arrive separately from the web engine, so each is awaited on its own.
    QTRY_COMPARE_WITH_TIMEOUT(first->url(), Q(server.Url("/article1")), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(child->windowTitle(), QString("Article One"), 30000);
    QTRY_COMPARE(frame.windowTitle(), QString("Corbanek Tallyvane - [Article One]"));

    // A second click reuses it.
    frame.OpenArticle(server.Url("/article2"));
    QCOMPARE(WebView(frame), first);
    QCOMPARE(WebWindows(frame), 1);
    QTRY_COMPARE_WITH_TIMEOUT(child->windowTitle(), QString("Article Two"), 30000);
    // Needs no waiting, as the title of the second article has already been seen.
    QCOMPARE(first->url(), Q(server.Url("/article2")));

    // Closed, the next click opens a new one.
    child->close();
    QVERIFY(!WebView(frame));
    QCOMPARE(WebWindows(frame), 0);
    frame.OpenArticle(server.Url("/article1"));
    QCOMPARE(WebWindows(frame), 1);
    // Looked up afresh: the earlier pointer belongs to the closed window and must not be used any
    // more.
    BrowseView* second = WebView(frame);
    QVERIFY(second);
    QTRY_COMPARE_WITH_TIMEOUT(second->url(), Q(server.Url("/article1")), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(second->title(), QString("Article One"), 30000);
    QVERIFY(fx.prompter.messages.empty());
}

void BrowseViewTest::newWebWindowShowsHomePage()
{
    CPageServer server;
    CGuiFixture fx;
    fx.settings.homePage = server.Url("/home");
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CChildFrame* child = frame.OpenDocument("Web");
    auto* view = qobject_cast<BrowseView*>(child->View());
    // Set up before the event loop runs again, so the end of the first load cannot be missed.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    // Has to be read before any waiting, because the page's own title soon takes its place.
    QCOMPARE(child->windowTitle(), QString("Web1")); // until the page names itself
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(view->url(), Q(server.Url("/home")));
    QTRY_COMPARE_WITH_TIMEOUT(child->windowTitle(), QString("Home Page"), 30000);
    // The page's title must reach the document as well as the window around it.
    QCOMPARE(child->Document()->Title(), QString("Home Page"));
}

void BrowseViewTest::refusesOtherSchemes_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("data") << "data:text/html,<b>x</b>";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x";
    QTest::newRow("no scheme") << "127.0.0.1/article1";
}

void BrowseViewTest::refusesOtherSchemes()
{
    QFETCH(QString, url);
    const std::string address = url.toStdString();
    CPageServer server;
    CGuiFixture fx;
    fx.settings.homePage = server.Url("/home");
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // No window is opened for it.
    frame.OpenArticle(address);
    QVERIFY(!WebView(frame));
    // One refusal, one message. The count goes on through the test, as the fixture is never reset.
    QCOMPARE(fx.prompter.messages.size(), size_t(1));
    QCOMPARE(fx.prompter.messages[0].first, "Cannot open this address:\n" + address);
    QVERIFY(fx.prompter.messages[0].second == EPromptIcon::Exclamation);

    // An open window keeps its page.
    frame.OpenArticle(server.Url("/article1"));
    BrowseView* view = WebView(frame);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QString("Article One"), 30000);
    frame.OpenArticle(address);
    // The view refuses by itself too, so a caller that goes past the main window gets the same
    // answer.
    QVERIFY(!view->Navigate2(address));
    // Three refusals in all: one before the window existed, one through the main window and one
    // from the view. The article in between added none.
    QCOMPARE(fx.prompter.messages.size(), size_t(3));
    QCOMPARE(view->url(), Q(server.Url("/article1")));
}

void BrowseViewTest::pageCannotLeaveTheWeb_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("data") << "data:text/html,<b>x</b>";
}

// Past the address check, as a link in the page would be.
void BrowseViewTest::pageCannotLeaveTheWeb()
{
    // The scheme differs by row, but the outcome must be the same: the load fails and the article
    // stays.
    QFETCH(QString, url);
    CPageServer server;
    CGuiFixture fx;
    fx.settings.homePage = server.Url("/home");
    CMainFrame frame(fx.services);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OpenArticle(server.Url("/article1"));
    BrowseView* view = WebView(frame);
    // The title can show before the article's load has finished; the refused load must not be mistaken for it.
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    // Waits for a successful end of the article's load, so that the only load left to watch is the
    // refused one.
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty() && loads.last().first().toBool(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QString("Article One"), 30000);

    // Emptied so that the next entry can come only from the load below.
    loads.clear();
    view->load(QUrl(url));
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 30000);
    // A refused load still reports its end, with false; the address and title must then be those
    // of the article.
    QCOMPARE(loads.last().first().toBool(), false);
    QCOMPARE(view->url(), Q(server.Url("/article1")));
    QCOMPARE(view->title(), QString("Article One"));
}

QTEST_MAIN(BrowseViewTest)
#include "BrowseViewTest.moc"
