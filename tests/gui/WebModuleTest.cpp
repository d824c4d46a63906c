// The web view's library and Qt WebEngine stay out of the process until the first article, and an
// article still opens after they are loaded that late; with the system browser chosen they never come. The sound
// player's library and Qt Multimedia come with the first sound; the transfer's library and libcurl with the first
// request, which still gets its page. This binary links none of these libraries.
#include <QDesktopServices>
#include <QFile>
#include <QMdiArea>
#include <QtTest>
#include <httplib.h>
#include <thread>

#include "FinanceSite.h"
#include "GuiFixture.h"
#include "ProgramRun.h"
#include "core/app/JobCodes.h"
#include "core/ports/IWaker.h"
#include "gui/dialogs/OptionsDlg.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/platform/LateSoundPlayer.h"
#include "gui/views/ChildFrame.h"
#include "gui/views/WebView.h"

namespace {

// A page server that a failed check leaves cleanly; one request per connection, since a browser keeps idle
// connections that stop() would wait out.
struct CArticleServer
{
    httplib::Server server;
    int port = 0;
    std::thread serving;
    CArticleServer()
    {
        server.set_keep_alive_max_count(1);
        server.Get("/article1", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><head><title>Article One</title></head><body>One</body></html>", "text/html");
        });
        port = server.bind_to_any_port("127.0.0.1");
        serving = std::thread([this] { server.listen_after_bind(); });
    }
    ~CArticleServer()
    {
        server.stop();
        serving.join();
    }
};

QString Maps()
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) ? QString::fromLatin1(maps.readAll()) : QString();
}

// Stands for the desktop's handler of web addresses.
class CDesktopBrowser : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

} // namespace

class WebModuleTest : public QObject
{
    Q_OBJECT
private slots:
    // Before anything makes a request.
    void transferLoadedAtTheFirstRequest();
    // First of the web view's: it needs a process that has not loaded the web view yet.
    void systemBrowserNeverLoadsIt();
    void loadedAtTheFirstArticle();
    void soundLoadedAtTheFirstSound();
};

void WebModuleTest::transferLoadedAtTheFirstRequest()
{
    CFinanceSite site({7, 60, 0, true});
    QVERIFY(site.Start(0));
    CTempDir dir;
    CProgramRun::UseSite(dir, site.Host());
    CProgramRun run(dir, FreshDatabase(dir));
    QVERIFY(run.app->InitInstance());
    CMainFrame& frame = *run.app->MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QString maps = Maps();
    QVERIFY(!maps.isEmpty());
    QVERIFY2(!maps.contains("libtallyvane_transfer"), "transfer library loaded before the first request");
    QVERIFY2(!maps.contains("libcurl"), "libcurl loaded before the first request");

    run.app->PostThreadMessage(kMsgStartSectorDir);
    QTRY_COMPARE_WITH_TIMEOUT(frame.PaneText(0), QString(" 9 Sectors Found"), 60000);
    maps = Maps();
    QVERIFY(maps.contains("libtallyvane_transfer"));
    QVERIFY(maps.contains("libcurl"));
}

void WebModuleTest::soundLoadedAtTheFirstSound()
{
    struct CWaker : IWaker
    {
        void Wake() override {}
    } waker;
    CLateSoundPlayer player(waker, {});
    QVERIFY(!player.SyncPending());
    QString maps = Maps();
    QVERIFY2(!maps.contains("libtallyvane_sound"), "sound library loaded before the first sound");
    QVERIFY2(!maps.contains("libQt6Multimedia"), "Qt Multimedia loaded before the first sound");
    player.PlayAsync("Down.wav");
    maps = Maps();
    QVERIFY(maps.contains("libtallyvane_sound"));
    QVERIFY(maps.contains("libQt6Multimedia"));
    player.PlaySync("Notify.wav");
    QTRY_VERIFY_WITH_TIMEOUT(!player.SyncPending(), 10000);
}

void WebModuleTest::systemBrowserNeverLoadsIt()
{
    CDesktopBrowser browser;
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(scheme, &browser, "Open");
    CGuiFixture fx;
    fx.qtProfile.SetInt(kArticlesSection, kSystemBrowserValue, 1);
    CMainFrame frame(fx.services);
    frame.OpenDocument("Tallyvane");
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    frame.OpenArticle("https://127.0.0.1:9/a/IBM/1.html");
    frame.OpenArticle("http://127.0.0.1:9/a/IBM/2.html");
    QCOMPARE(browser.opened,
             (QList<QUrl>{QUrl("https://127.0.0.1:9/a/IBM/1.html"), QUrl("http://127.0.0.1:9/a/IBM/2.html")}));
    QVERIFY(fx.prompter.messages.empty());
    QCOMPARE(frame.MdiArea()->subWindowList().size(), 1);
    const QString maps = Maps();
    QVERIFY(!maps.isEmpty());
    QVERIFY2(!maps.contains("libtallyvane_web"), "web view library loaded for the system browser");
    QVERIFY2(!maps.contains("libQt6WebEngineCore"), "Qt WebEngine loaded for the system browser");

    // Other schemes are still refused before anything is handed on.
    frame.OpenArticle("file:///etc/passwd");
    QCOMPARE(browser.opened.size(), 2);
    QCOMPARE(fx.prompter.messages.size(), std::size_t(1));
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(scheme);
}

void WebModuleTest::loadedAtTheFirstArticle()
{
    CArticleServer server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/article1";
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    frame.OpenDocument("Tallyvane");
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // Before any article: no web library, no WebEngine, no shared OpenGL context asked for.
    QString maps = Maps();
    QVERIFY(!maps.isEmpty());
    QVERIFY2(!maps.contains("libtallyvane_web"), "web view library loaded at start");
    QVERIFY2(!maps.contains("libQt6WebEngineCore"), "Qt WebEngine loaded at start");
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

    frame.OpenArticle(url);
    maps = Maps();
    QVERIFY(maps.contains("libtallyvane_web"));
    QVERIFY(maps.contains("libQt6WebEngineCore"));
    auto* child = qobject_cast<CChildFrame*>(frame.MdiArea()->activeSubWindow());
    QVERIFY(child);
    QVERIFY(dynamic_cast<IWebView*>(child->View()));
    QCOMPARE(child->View()->metaObject()->className(), "BrowseView");
    QTRY_COMPARE_WITH_TIMEOUT(child->windowTitle(), QString("Article One"), 30000);
    QVERIFY(fx.prompter.messages.empty());
    child->close();
}

QTEST_MAIN(WebModuleTest)
#include "WebModuleTest.moc"
