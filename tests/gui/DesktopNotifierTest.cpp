// Desktop notifications on a private session bus: the test starts its own dbus-daemon and a notification
// service of its own on it that records every call, then runs the program's real alert path.

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QTableView>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "PageServer.h"
#include "ProgramRun.h"
#include "core/app/JobCodes.h"
#include "core/storage/TableOps.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/mainwnd/NotifyBar.h"
#include "gui/mainwnd/TrayIcon.h"
#include "gui/platform/DesktopNotifier.h"

namespace {
// The standard name and path of the desktop notification service. The fake service must take
// exactly these, as the program looks for them on the session bus.
const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";

// A bus of the test's own, with no service directories, so nothing is started behind the test's back.
class CPrivateBus
{
public:
    // Starts the daemon and waits for it to print its address. Failure is not reported here: the
    // address stays empty, which initTestCase turns into a test failure.
    explicit CPrivateBus(const CTempDir& dir)
    {
        const std::string config = dir.File("bus.conf");
        // The policy lets any client own any name and send to any destination, so the test's own
        // connection can take the notification service's name.
        WriteFile(config, "<busconfig><type>session</type><listen>unix:path=" + dir.File("bus") +
                              "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                              "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            // The daemon prints its address to standard output, which now leads into the pipe the
            // parent reads.
            dup2(out[1], 1);
            close(out[0]);
            const std::string configArg = "--config-file=" + config;
            // --nofork keeps the daemon in this very process, so m_pid is the one to stop later.
            execlp("dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", "--print-address=1",
                   static_cast<char*>(nullptr));
            // Reached only if the daemon could not be run. _exit skips the exit handlers and
            // buffered output copied from the parent.
            _exit(127);
        }
        // While the parent held this end open, a daemon that died early would never bring the pipe
        // to its end and the read below would wait forever.
        close(out[1]);
        char buffer[512];
        std::string line;
        // The address may arrive in pieces, so reading goes on until a newline, the end of the
        // pipe or an error.
        for (ssize_t n; line.find('\n') == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(out[0]);
        m_address = line.substr(0, line.find('\n'));
    }
    ~CPrivateBus()
    {
        // The guard matters: kill with -1, the value left by a failed pipe or fork, would signal
        // every process this user may signal.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // Waits for the daemon to finish, so that it leaves no zombie behind.
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

// Points at a local of main, which sets it before the tests run and outlives them.
CPrivateBus* g_bus = nullptr;

// The notification service: records each Notify call and answers with a new id.
class CFakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct CCall
    {
        QString app, icon, summary, body;
        QStringList actions;
        uint id;
    };
    std::vector<CCall> calls;

public slots:
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        // Ids start at 1 and follow the order of calls, so id 3 is the third call recorded.
        // Clearing calls starts the numbering again.
        const uint id = static_cast<uint>(calls.size()) + 1;
        calls.push_back({app, icon, summary, body, actions, id});
        return id;
    }
    QStringList GetCapabilities() { return {"actions", "body"}; }
    void CloseNotification(uint) {}

signals:
    // The tests emit this to play the user's click; exporting the object's signals sends it over
    // the bus to the program.
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};

// The quote page of one symbol as the site writes it.
std::string QuotePage(const std::vector<std::string>& headlines, const std::string& host)
{
    std::string page = "<html><body><table><tr><td>Change Display [<a href=\"/q?s=x\">Summary</a> | "
                       "Headlines]</td></tr></table><ul>\n";
    for (std::size_t i = 0; i < headlines.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        page += "<li><a href=\"http://" + host + "/a/" + number + ".html\">" + headlines[i] +
                "</a> <font size=-1><b>Reuters</b> (Mon 9:0" + number + "am)</font></li>\n";
    }
    return page + "</ul></body></html>\n";
}
} // namespace

class DesktopNotifierTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void alertsBecomeNotificationsWithActionsAndBurstsFold();
    void withoutServiceTheTrayThenNothing();

private:
    // Unconnected until initTestCase, because the bus address is not known when the object is
    // declared.
    QDBusConnection m_serviceBus{QString()};
    CFakeNotifications m_service;
};

void DesktopNotifierTest::initTestCase()
{
    QVERIFY2(!g_bus->Address().empty(), "dbus-daemon did not start");
    // A named connection separate from sessionBus(), so the service and the program talk over the
    // bus as two clients.
    m_serviceBus = QDBusConnection::connectToBus(QString::fromStdString(g_bus->Address()), "notificationService");
    QVERIFY(m_serviceBus.isConnected());
    // The object is exported before the name is taken, so whoever sees the name also finds the
    // object.
    QVERIFY(m_serviceBus.registerObject(kPath, &m_service,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(m_serviceBus.registerService(kService));
    // The program uses the session bus, which is the private one.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value());
}

void DesktopNotifierTest::cleanupTestCase()
{
    m_serviceBus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus("notificationService");
}

// Follows one burst through the whole program: page, alert rows, notifications, clicks. Eight
// matching headlines make five notifications at once and fold the other three into one.
void DesktopNotifierTest::alertsBecomeNotificationsWithActionsAndBurstsFold()
{
    m_service.calls.clear();
    CTempDir dir;
    CPageServer site;
    std::vector<std::string> headlines = {"Acme & Hale agree MERGER"};
    for (int i = 2; i <= 8; ++i) {
        // Capital letters differ from the phrase "merger" added below, so these match only because
        // case is ignored.
        headlines.push_back("Merger talk number " + std::to_string(i));
    }
    const std::string page = QuotePage(headlines, site.Host());
    site.Handle("/q", [page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
    });
    CProgramRun::UseSite(dir, site.Host());
    CProgramRun run(dir, FreshDatabase(dir));
    run.app->Profile().SetInt("Notification", "Desktop", 1);
    QVERIFY(run.app->InitInstance());
    CMainFrame& frame = *run.app->MainFrame();
    CDesktopNotifier& notifier = *run.app->Notifier();
    // Long enough to look at the folded count before the window runs out and the summary is sent.
    notifier.SetWindowMs(2500);
    AddSecurityRow(run.app->Db(), "Technology", "Software", "Acme", "ACME");
    AddPhrase(run.app->Db(), "Technology", "merger");

    run.app->PostThreadMessage(kMsgRun);
    QTRY_COMPARE_WITH_TIMEOUT(frame.NotifyBar().List().RowCount(), 8, 20000);
    run.app->PostThreadMessage(kMsgStop);
    // The calls cross the bus asynchronously, so they are waited for rather than compared at once.
    QTRY_COMPARE(int(m_service.calls.size()), CDesktopNotifier::kBurst);
    QCOMPARE(notifier.Folded(), 3);

    // A reference into the vector, to be used before the next Notify call may move its elements;
    // the later checks go back to the vector.
    const CFakeNotifications::CCall& first = m_service.calls.front();
    QCOMPARE(first.app, QString("Tallyvane"));
    QCOMPARE(first.summary, QString("ACME: merger"));
    // The body is markup, so the headline's & must arrive as &amp;.
    QCOMPARE(first.body, QString("Acme &amp; Hale agree MERGER\nReuters"));
    // The list holds pairs of key and label; ActionInvoked later reports the key.
    QCOMPARE(first.actions, (QStringList{"default", "Show", "open", "Open"}));
    QVERIFY(QFileInfo(first.icon).isFile());
    QCOMPARE(m_service.calls[4].summary, QString("ACME: merger"));
    QCOMPARE(m_service.calls[4].body, QString("Merger talk number 5\nReuters"));

    // The rest of the burst comes as one notification once the window has passed.
    QTRY_COMPARE_WITH_TIMEOUT(int(m_service.calls.size()), CDesktopNotifier::kBurst + 1, 10000);
    QCOMPARE(m_service.calls.back().summary, QString("3 more alerts"));
    // The folded alerts share one notification, so there is no single article to offer and the
    // "open" pair is absent.
    QCOMPARE(m_service.calls.back().actions, (QStringList{"default", "Show"}));
    QCOMPARE(notifier.Folded(), 0);

    // A click raises the window on the alert's row, also after an earlier row was acknowledged.
    QTableView* list = frame.NotifyBar().ListView();
    list->selectRow(0);
    // Eight rows become seven and those below move up: headline 3 goes from row 2 to row 1, where
    // its notification must still lead.
    frame.NotifyBar().AcknowledgeSelected();
    QCOMPARE(frame.NotifyBar().List().RowCount(), 7);
    // Minimized first, so that raising the window is a change that can be seen.
    frame.showMinimized();
    emit m_service.ActionInvoked(3, "default");
    QTRY_VERIFY(!frame.isMinimized());
    QTRY_COMPARE(list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list->selectionModel()->selectedRows().front().row(), 1);
    QCOMPARE(frame.NotifyBar().Model().Text(1, 2), std::string("Merger talk number 3"));

    // "Open" shows the article in the web window.
    QVERIFY(!frame.FindOpenView("Web"));
    emit m_service.ActionInvoked(2, "open");
    QTRY_VERIFY(frame.FindOpenView("Web"));

    // Turned off, an alert stays in the bar.
    run.app->Profile().SetInt("Notification", "Desktop", 0);
    notifier.SetWindowMs(0);
    notifier.Alert({CAlert::EKind::Phrase, "ACME", "merger", "Late merger", "Reuters", ""});
    // That nothing arrives cannot be waited for as a condition, so a call gets a fixed time to
    // show up.
    QTest::qWait(200);
    QCOMPARE(int(m_service.calls.size()), CDesktopNotifier::kBurst + 1);
}

// Runs the notifier alone, with hooks in place of the program, and takes the outlets away in turn:
// first the service, then the tray.
void DesktopNotifierTest::withoutServiceTheTrayThenNothing()
{
    m_service.calls.clear();
    CTempDir dir;
    CQtProfile profile(CProgramRun::ProfileFile(dir));
    std::vector<QString> tray;
    bool haveTray = true;
    CDesktopNotifier::CHooks hooks;
    // The return value tells whether the tray took the message; haveTray lets the test switch it
    // off later.
    hooks.trayMessage = [&](const QString& summary, const QString& body) {
        if (haveTray) {
            tray.push_back(summary + "|" + body);
        }
        return haveTray;
    };
    int activated = 0;
    hooks.activate = [&](CAlert::EKind, std::uint64_t row, const std::string&, bool open) {
        // Counts an activation only for row 7, the row that the rowOf hook gives below, and only
        // when it asks to show rather than open.
        activated += row == 7 && !open;
    };
    hooks.rowOf = [](const CAlert&) { return std::uint64_t(7); };
    // The hooks refer to the locals above, which are declared first and so outlive the notifier.
    CDesktopNotifier notifier(profile, QDBusConnection::sessionBus(), hooks);
    const CAlert alert{CAlert::EKind::Phrase, "IBM", "buyback", "IBM buyback", "AP", "http://x/1.html"};

    // With the service, Custom rows are told only when the setting says so.
    notifier.Alert({CAlert::EKind::Custom, "IBM", "", "IBM news", "AP", ""});
    profile.SetInt("Notification", "DesktopCustom", 1);
    notifier.Alert({CAlert::EKind::Custom, "IBM", "", "IBM news", "AP", ""});
    QTRY_COMPARE(int(m_service.calls.size()), 1);
    QCOMPARE(m_service.calls.front().summary, QString("IBM: Custom list"));

    QVERIFY(m_serviceBus.unregisterService(kService));
    // The alert must not be raised until the bus reports the name gone, or it could still go to
    // the service.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value());
    notifier.Alert(alert);
    QCOMPARE(tray, std::vector<QString>{"IBM: buyback|IBM buyback\nAP"});
    // A tray click names no alert, so the notifier has to know by itself which one it showed last.
    notifier.TrayMessageClicked();
    QCOMPARE(activated, 1);

    haveTray = false;
    notifier.Alert(alert);
    // The tray refused, so its list still holds the one earlier message, and after the wait below
    // the service has not been called either.
    QCOMPARE(tray.size(), std::size_t(1));
    QTest::qWait(100);
    QCOMPARE(int(m_service.calls.size()), 1);

    // The program's own tray hook, offscreen: no tray, so nothing, and no error.
    QWidget window;
    CTrayIcon icon(window, profile, [](int) {});
    QVERIFY(!icon.ShowMessage("IBM: buyback", "IBM buyback"));
    // Puts the bus back as initTestCase left it.
    QVERIFY(m_serviceBus.registerService(kService));
}

int main(int argc, char** argv)
{
    // The bus comes first: the program's session bus is the one the environment names when Qt first asks.
    CTempDir dir;
    // Declared after the directory, so the daemon is stopped before the directory that holds its
    // socket goes. It also forks before Qt starts, so the child copies no Qt threads.
    CPrivateBus bus(dir);
    g_bus = &bus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.Address()));
    QApplication app(argc, argv);
    DesktopNotifierTest test;
    // The exit status is the number of failed tests, zero when all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopNotifierTest.moc"
