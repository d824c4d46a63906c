/*
 * Builds the application's object graph, brings the database and main window up together, and
 * turns posted messages into jobs or views. Start-up opens the store on a worker thread that may
 * not talk to the user; its result comes back to the GUI thread, which shows the questions and
 * messages. Later, a message posted to the application goes first to the scheduler and then to the
 * directory views, after which the idle driver is woken to carry on. Jobs reach the window, the
 * driver and the store's health through relays and raw pointers in the shared job context, so
 * these are set after their targets exist and cleared before they go.
 */
#include "gui/app/ZellickApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <future>
#include <mutex>

#include "core/Version.h"
#include "core/storage/History.h"
#include "core/storage/TableOps.h"
#include "core/storage/WalCheckpointer.h"
#include "gui/dialogs/QuickStartDlg.h"
#include "gui/dialogs/SelectDatabaseDlg.h"
#include "gui/mainwnd/CustomBar.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/mainwnd/MainWinPos.h"
#include "gui/mainwnd/NotifyBar.h"
#include "gui/mainwnd/TrayIcon.h"
#include "gui/platform/DesktopNotifier.h"
#include "gui/platform/LateSoundPlayer.h"
#include "gui/views/ChildFrame.h"
#include "gui/views/ViewIndustryList.h"
#include "gui/views/ViewSectorList.h"
#include "gui/views/ViewSecurityList.h"

namespace {
const QSize kFirstStartSize(1280, 860);
// Registered at run time, so the number cannot clash with Qt's own events; event() tells our
// messages from the rest by it.
const QEvent::Type kThreadMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries one message number through Qt's event queue. Qt owns the event once it is posted and
// deletes it after delivery.
class CThreadMessageEvent final : public QEvent
{
public:
    explicit CThreadMessageEvent(int message) : QEvent(kThreadMessageEvent), m_message(message) {}
    int Message() const { return m_message; }

private:
    int m_message;
};
} // namespace

// The jobs are built before the main frame exists; their status texts reach it through this.
class CZellickApp::CStatusRelay : public IStatusBar
{
public:
    explicit CStatusRelay(CZellickApp& app) : m_app(app) {}
    void SetStatusText(const std::string& text) override
    {
        // There is no frame before start-up has made it, and none while it is being replaced or
        // destroyed; texts that arrive then are dropped, not kept for later.
        if (m_app.m_frame) {
            m_app.m_frame->SetStatusText(text);
        }
    }
    void SetPaneText(int pane, const std::string& text) override
    {
        if (m_app.m_frame) {
            m_app.m_frame->SetPaneText(pane, text);
        }
    }

private:
    CZellickApp& m_app;
};

// Page sessions call this from their own threads, also while the application is shutting down.
class CZellickApp::CWaker : public IWaker
{
public:
    void Wake() override
    {
        // The lock is held across the call, so SetDriver(nullptr) cannot return while another
        // thread is still inside the driver. The wait is short: the driver's Wake() does no more
        // than queue a wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_driver) {
            m_driver->Wake();
        }
    }
    void SetDriver(CIdleDriver* driver)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_driver = driver;
    }

private:
    std::mutex m_mutex;
    CIdleDriver* m_driver = nullptr;
};

// Members are built in the order of the header, not of this list: the profile feeds the settings,
// and the settings the connections. The context is given the scheduler before that is constructed,
// and its gate is set in the body, so neither may be used through it by a job's constructor. A
// sound player or clock passed in the options is used in place, not owned, and has to outlive this
// object.
CZellickApp::CZellickApp(CAppOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_profile(m_options.profileFile.isEmpty() ? CQtProfile() : CQtProfile(m_options.profileFile)),
      m_settings(LoadSettings(m_profile)), m_log(m_options.logPath),
      m_primary(m_log, m_settings.dbConnection, m_settings.dbPassword),
      m_secondary(m_log, m_settings.dbConnection, m_settings.dbPassword), m_db(m_primary, m_secondary),
      m_waker(std::make_unique<CWaker>()),
      m_ownSound(m_options.sound ? nullptr : std::make_unique<CLateSoundPlayer>(*m_waker, m_options.soundFolders)),
      m_sound(m_options.sound ? *m_options.sound : *m_ownSound),
      m_clock(m_options.clock ? *m_options.clock : m_systemClock), m_status(std::make_unique<CStatusRelay>(*this)),
      m_gate(MakeSystemGate(m_log)), m_context{m_db,    m_log,        m_profile, *m_status, m_prompter,  m_sound,
                                               m_clock, m_waitCursor, *m_waker,  m_lists,   m_scheduler, m_settings},
      m_sectorJob(m_context, m_records), m_industryJob(m_context, m_records), m_securityJob(m_context, m_records),
      m_headlineJob(m_context, m_counters),
      m_scheduler({m_sectorJob, m_industryJob, m_securityJob, m_headlineJob}, m_lists, m_sound, m_clock),
      m_services{m_db,
                 m_profile,
                 m_prompter,
                 m_sound,
                 m_waitCursor,
                 m_settings,
                 m_lists,
                 m_log,
                 m_scheduler,
                 *m_waker,
                 m_clock,
                 [this](int message) { PostThreadMessage(message); },
                 [this](const std::string& url) {
                     // The services exist before the frame does, so the callback looks the frame
                     // up when it is called.
                     if (m_frame) {
                         m_frame->OpenArticle(url);
                     }
                 },
                 [this](bool on, int interval) { m_scheduler.SetAlertSound(on, interval); },
                 [this](const std::string& contact) { ApplyContact(m_settings, contact); }}
{
    m_context.gate = m_gate.get();
    m_driver = std::make_unique<CIdleDriver>(m_scheduler, m_sound, m_lists);
    // Wakes that came before this line found no driver and did nothing.
    m_waker->SetDriver(m_driver.get());
}

CZellickApp::~CZellickApp()
{
    // The windows go before the jobs and the connections they use.
    m_context.alerts = nullptr;
    // The notifier's hooks reach into the tray and the frame, and the tray refers to the frame, so
    // they go in this order.
    m_notifier.reset();
    m_tray.reset();
    m_frame.reset();
    // Page sessions may still call Wake() from their threads; after this line their calls end in
    // the waker and the driver can be deleted.
    m_waker->SetDriver(nullptr);
    m_driver.reset();
    // The context and the scheduler hold plain pointers to the health object, so both are cleared
    // before it is deleted.
    m_context.storeHealth = nullptr;
    m_scheduler.SetStoreHealth(nullptr);
    m_storeHealth.reset();
}

bool CZellickApp::InitInstance()
{
    std::string path = m_options.databasePath;
    if (path.empty()) {
        std::string beside = QDir(QCoreApplication::applicationDirPath()).filePath("news.dat").toStdString();
        path = ResolveDatabasePath(m_profile, beside, nullptr);
    }
    // The store opens on a thread of its own (the driver's load, three connections, the schema check) while the
    // window's first parts are made; whatever needs the user is done here once it is open.
    std::future<CStoreOpening> opening =
        std::async(std::launch::async, [this, path] { return OpenStoreQuietly(path); });
    // So is the program's icon: Qt loads every image format's plugin at the first image read (2-3 ms here).
    std::future<QImage> icon = std::async(std::launch::async, [] { return QImage(":/res/icon122.png"); });
    // The callback lets the frame wait for the store before it reads from it. It refers to a local
    // future which get() empties below, so it must not be called after that.
    m_frame = std::make_unique<CMainFrame>(m_services, nullptr, [&opening] { opening.wait(); });
    // The worker decodes a QImage, which may be used off the GUI thread; the QPixmap is made here
    // because it belongs to the GUI thread.
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.get())));
    // The worker uses the connections and m_checkpointer without a lock. Waiting for its end here
    // is what lets this thread use them from now on.
    const CStoreOpening opened = opening.get();
    if (!opened.recognised) {
        // Asked again with the user, who may choose another file; the window is made again on it.
        m_frame.reset();
        // OpenDatabase() may replace path with the user's choice, so the migration and everything
        // below work on the chosen file.
        if (!OpenDatabase(path) || !BringSchemaUpToDate(path)) {
            return false;
        }
        // The quiet opening starts no checkpointer for a file it did not recognise, so it is done
        // here.
        StartCheckpointer(path);
        m_frame = std::make_unique<CMainFrame>(m_services);
    } else if (!AcceptMigration(path, opened.migration)) {
        m_frame.reset();
        return false;
    }
    // A server is there to be shared; a file is one copy's.
    m_context.shareStore = m_primary.OnServer();
    // The headline job stores from a thread of its own into a file whose log is checkpointed so, unless the program
    // opened it read-only (a newer program's file).
    std::int32_t queryOnly = 0;
    const bool readOnly = m_primary.Probe("PRAGMA query_only") && m_primary.BindLong(1, &queryOnly) &&
                          m_primary.Fetch() && queryOnly != 0;
    m_primary.EndRead();
    // Left empty for a server, for a checkpointer that did not start and for a read-only file.
    m_context.storeFile = m_checkpointer && !readOnly ? path : std::string();
    if (m_settings.historyRetentionDays > 0) {
        // The cutoff is counted in seconds: 30 days are 2,592,000. The cast comes before the
        // multiplication because a 32-bit product would overflow from 24,856 days on. A setting of
        // 0 or less deletes nothing.
        DeleteHistoryBefore(m_db, IsoUtc(m_clock.Now() - std::int64_t(m_settings.historyRetentionDays) * 86400));
    }
    m_storeHealth = std::make_unique<CStoreHealth>(m_db, m_log, *m_status, m_prompter, m_clock);
    m_storeHealth->Watch(IsSqliteFile() ? path : std::string());
    m_context.storeHealth = m_storeHealth.get();
    m_scheduler.SetStoreHealth(m_storeHealth.get());

    // Set only now, because the frame made first may have been replaced above.
    m_prompter.SetParent(m_frame.get());
    m_frame->OpenDocument("Tallyvane");
    if (m_settings.restoreTodaysHeadlines && m_lists.MainList()) {
        // Midnight is taken in local time and then converted: at UTC+2, today starts at 22:00 UTC
        // of the day before.
        const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
        CHistoryReader history(m_db);
        ShowHistoryRows(*m_lists.MainList(), history.ShownSince(IsoUtc(midnight.toSecsSinceEpoch())),
                        m_counters.mainColour);
    }
    // Until a position is saved: wide enough for the bars' Clear List buttons, within the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Width and height are limited separately: with 1366 x 728 available, the window becomes
        // 1280 x 728.
        m_frame->resize(kFirstStartSize.boundedTo(screen->availableGeometry().size()));
    }
    CMainWinPos(m_profile).Restore(m_frame.get(), true);
    m_frame->show();
    m_frame->RestoreBarsFromProfile();
    m_frame->SetStatusText("Tallyvane " TALLYVANE_VERSION);
    SetUpAlertsOutside();

    m_scheduler.SetAlertSound(m_profile.GetInt("Notification", "Notify", 1) != 0,
                              m_profile.GetInt("Notification", "Delay", 10));

    // exec() runs an event loop of its own, but the driver sees an active modal window and runs no
    // pass until the dialog closes.
    if (m_options.showQuickStart && m_profile.GetInt("QuickStart", "Hide", 0) == 0) {
        CQuickStartDlg dialog(m_services, m_frame.get());
        dialog.exec();
    }
    connect(m_driver.get(), &CIdleDriver::sliceRan, this, &CZellickApp::ShowJobState);
    // The first push: the driver starts no timer by itself when it is constructed.
    m_driver->Wake();
    return true;
}

void CZellickApp::ShowJobState()
{
    if (m_frame) {
        // A directory job does not count as running here, even while it is the current job.
        const bool running = m_scheduler.JobCode() == kJobHeadlines && m_scheduler.Running() == 1;
        m_frame->ShowJobState(running, m_headlineJob.Sector());
    }
}

// Returns at once; the message is handled in event() in a later turn of the event loop, on this
// object's thread.
void CZellickApp::PostThreadMessage(int message)
{
    QCoreApplication::postEvent(this, new CThreadMessageEvent(message));
}

bool CZellickApp::event(QEvent* event)
{
    if (event->type() != kThreadMessageEvent) {
        return QObject::event(event);
    }
    int message = static_cast<CThreadMessageEvent*>(event)->Message();
    // A message box opened by a job's step runs an event loop inside the pass, and that loop can
    // deliver messages here. Handling one now could change the job under the unfinished step, so
    // the number is copied into work that RunPass() does after the step.
    if (m_driver->InPass()) {
        // Posted again once the step that opened a message box has returned.
        m_driver->AfterPass([this, message] { PostThreadMessage(message); });
        return true;
    }
    // The next alert tick is then a full burst of three passes, counted 0, 1 and 2, instead of a
    // single one.
    m_driver->ResetCount();
    // The scheduler has first refusal; a number that neither it nor the switch knows is ignored.
    if (!m_scheduler.HandleThreadMessage(message)) {
        switch (message) {
        case kMsgViewSectors:
            OpenDirectoryView("Sector");
            break;
        case kMsgViewIndustries:
            OpenDirectoryView("Industry");
            break;
        case kMsgViewSecurities:
            OpenDirectoryView("Security");
            break;
        default:
            break;
        }
    }
    ShowJobState();
    // The message may have made a job current, and without a wake an idle driver would not notice.
    m_driver->Wake();
    return true;
}

// Needs the frame and its bars. The tray is made before the notifier, whose hooks call it, and the
// jobs get the notifier last, when it is complete.
void CZellickApp::SetUpAlertsOutside()
{
    m_tray = std::make_unique<CTrayIcon>(*m_frame, m_profile, [this](int command) { m_frame->RunCommand(command); });
    m_tray->Watch(m_frame->NotifyBar().Model());
    m_tray->Watch(m_frame->CustomBar().Model());

    // The casts give both branches one type, which the conditional operator needs. A kind other
    // than Custom goes to the notify bar.
    auto barOf = [this](CAlert::EKind kind) -> CHeadlineBar& {
        return kind == CAlert::EKind::Custom ? static_cast<CHeadlineBar&>(m_frame->CustomBar())
                                             : static_cast<CHeadlineBar&>(m_frame->NotifyBar());
    };
    CDesktopNotifier::CHooks hooks;
    hooks.rowOf = [barOf](const CAlert& alert) {
        CHeadlineListModel& model = barOf(alert.kind).Model();
        // Takes the alert's row to be the last one, index 4 of 5, so it has to be asked before
        // another row is added.
        return model.Serial(model.RowCount() - 1);
    };
    hooks.activate = [this, barOf](CAlert::EKind kind, std::uint64_t row, const std::string& link, bool open) {
        m_tray->ShowWindow();
        // A row of 0 stands for no row: the window is shown, but no row is looked up.
        if (row != 0) {
            barOf(kind).ShowRow(row);
        }
        if (open && !link.empty()) {
            m_frame->OpenArticle(link);
        }
    };
    hooks.trayMessage = [this](const QString& summary, const QString& body) {
        return m_tray->ShowMessage(summary, body);
    };
    m_notifier = std::make_unique<CDesktopNotifier>(m_profile, QDBusConnection::sessionBus(), std::move(hooks));
    connect(m_tray.get(), &CTrayIcon::messageClicked, m_notifier.get(), &CDesktopNotifier::TrayMessageClicked);

    // The notification service reads the icon from a file, not from our resources.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString icon = folder + "/tallyvane.png";
    // QFile::copy() does not overwrite, so an icon left by an earlier start is used as it is. If
    // the folder or the copy cannot be made, the notifier simply gets no icon path.
    if (QDir().mkpath(folder) && (QFileInfo::exists(icon) || QFile::copy(":/res/icon122.png", icon))) {
        m_notifier->SetIconPath(icon);
    }
    m_context.alerts = m_notifier.get();
}

// Judges by the text of the connection setting, in any case of letters, so it also answers before
// a connection is open.
bool CZellickApp::IsSqliteFile() const
{
    return QString::fromStdString(m_settings.dbConnection).contains("SQLite", Qt::CaseInsensitive);
}

// Loops until a file passes the check or the user gives up. A connection that fails ends the loop
// at once; another file is offered only when both connections opened but the content is not ours.
bool CZellickApp::OpenDatabase(std::string& path)
{
    for (;;) {
        if (!m_primary.Connect(path) || !m_secondary.Connect(path)) {
            // The driver's reason, never the connection string: it may hold the password.
            const std::string reason = !m_primary.LastError().empty() ? m_primary.LastError() : m_secondary.LastError();
            m_log.Write("Failed to connect to the database: " + reason + "\n");
            m_prompter.Message("Failed to connect to DB.\n" + reason, EPromptIcon::None);
            return false;
        }
        if (IsTallyvaneStore()) {
            return true;
        }
        // Copied before the connections close, so that the question below shows why the check
        // failed.
        const std::string reason = m_primary.LastError();
        m_primary.Disconnect();
        m_secondary.Disconnect();
        if (!m_prompter.AskYesNo(path + " is not a Tallyvane database (" + reason + ").\nSelect another database?",
                                 EPromptIcon::Stop)) {
            return false;
        }
        CSelectDatabaseDlg dialog(QString::fromStdString(path));
        if (dialog.exec() != QDialog::Accepted || !dialog.Chosen()) {
            return false;
        }
        path = dialog.Path().toStdString();
        // Saved as soon as it is chosen; the next round connects to it and checks it.
        m_profile.SetString(kStartUpSection, kDbPathValue, path);
    }
}

bool CZellickApp::IsTallyvaneStore()
{
    // Cheap: the version row and a known table; SQLite opens any file and fails only at the first read.
    return ReadSchemaVersion(m_primary) >= 0 && m_primary.Probe(Sql::kNewsProbe.text);
}

// Runs on the worker thread, so it must not prompt; what the user has to know is returned. A
// failed migration leaves recognised true, which makes InitInstance() report the failure instead
// of offering another file.
CZellickApp::CStoreOpening CZellickApp::OpenStoreQuietly(const std::string& path)
{
    CStoreOpening opening;
    opening.recognised = m_primary.Connect(path) && m_secondary.Connect(path) && IsTallyvaneStore();
    if (opening.recognised) {
        opening.migration = MigrateQuietly(path);
    }
    if (!opening.recognised || opening.migration.result == EMigration::Failed) {
        // Closed, so that the window's parts made meanwhile read nothing from a file the program will not use.
        m_primary.Disconnect();
        m_secondary.Disconnect();
    } else {
        // Also reached for a newer program's file, which stays open; the user is told of it later,
        // in AcceptMigration().
        StartCheckpointer(path);
    }
    return opening;
}

CMigrationOutcome CZellickApp::MigrateQuietly(const std::string& path)
{
    m_db.SetUser(StoreUser(m_settings, m_primary.OnServer()));
    // Only SQLite can copy itself to a file with VACUUM INTO; another server keeps its own backups.
    CMigrationOutcome outcome = MigrateSchema(m_primary, IsSqliteFile() ? path : std::string(), m_log);
    // Skipped after a failure or on a newer schema: the user is settled only on a schema this
    // program knows.
    if (outcome.result == EMigration::UpToDate || outcome.result == EMigration::Migrated) {
        SettleUser(m_db);
    }
    return outcome;
}

// Shows message boxes, so it belongs on the GUI thread, after MigrateQuietly() has done the work.
bool CZellickApp::AcceptMigration(const std::string& path, const CMigrationOutcome& outcome)
{
    switch (outcome.result) {
    case EMigration::UpToDate:
    case EMigration::Migrated:
        return true;
    case EMigration::NewerThanProgram:
        m_secondary.Probe("PRAGMA query_only = 1");
        m_prompter.Message(path + " was written by a newer version of Tallyvane.\nIt is opened read-only.",
                           EPromptIcon::Exclamation);
        return true;
    case EMigration::Failed:
        break;
    }
    m_prompter.Message("The database " + path + " could not be brought up to date (" + outcome.error +
                           ").\nIt is left as it was.",
                       EPromptIcon::Stop);
    return false;
}

bool CZellickApp::BringSchemaUpToDate(const std::string& path)
{
    return AcceptMigration(path, MigrateQuietly(path));
}

void CZellickApp::StartCheckpointer(const std::string& path)
{
    if (IsSqliteFile()) {
        m_checkpointer =
            std::make_unique<CWalCheckpointer>(m_log, m_settings.dbConnection, m_settings.dbPassword, path);
        // A null m_checkpointer is how InitInstance() learns that the log is not being
        // checkpointed, so one that did not start is not kept.
        if (!m_checkpointer->Start(m_db)) {
            m_checkpointer.reset();
        }
    } else {
        m_checkpointer.reset();
    }
}

void CZellickApp::OpenDirectoryView(const char* documentName)
{
    // A second press while the window is open does nothing, not even bring it forward.
    if (!m_frame || m_frame->FindOpenView(documentName)) {
        return;
    }
    CChildFrame* child = m_frame->OpenDocument(documentName);
    if (!child) {
        return;
    }
    QWidget* view = child->widget();
    // qobject_cast gives null for another class, so the one list that matches is filled, and a
    // view of some other kind is left as it opened.
    if (auto* sectors = qobject_cast<ViewSectorList*>(view)) {
        sectors->Fill();
    } else if (auto* industries = qobject_cast<ViewIndustryList*>(view)) {
        industries->Fill();
    } else if (auto* securities = qobject_cast<ViewSecurityList*>(view)) {
        securities->Fill();
    }
}
