#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "core/app/JobContext.h"
#include "core/app/JobScheduler.h"
#include "core/directory/IndustryDirJob.h"
#include "core/directory/RecordTree.h"
#include "core/directory/SectorDirJob.h"
#include "core/directory/SecurityDirJob.h"
#include "core/headlines/SectorThread.h"
#include "core/storage/SchemaMigrations.h"
#include "gui/app/GuiServices.h"
#include "gui/app/IdleDriver.h"
#include "gui/platform/QtProfile.h"
#include "gui/platform/QtPrompter.h"
#include "gui/platform/QtWaitCursor.h"
#include "gui/views/HeadlineLists.h"

class CDesktopNotifier;
class CMainFrame;
class CTrayIcon;
class CWalCheckpointer;

// How a run is set up. The defaults are the program's own; tests point them at temporary files.
struct CAppOptions
{
    QString profileFile;      // empty: the user's settings under "Corbanek Tallyvane"/"Tallyvane"
    std::string databasePath; // empty: chosen at start-up (the file beside the executable by default)
    std::string logPath = "Log.txt";
    QStringList soundFolders;      // searched after the current folder and the executable's
    ISoundPlayer* sound = nullptr; // null: the speakers
    const IClock* clock = nullptr; // null: the system clock
    bool showQuickStart = true;    // tests that drive start-up themselves may skip the modal dialog
};

// The application object: owns the connections, the log, the jobs and the scheduler, runs start-up and
// receives the thread messages.
class CZellickApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CZellickApp)
public:
    explicit CZellickApp(CAppOptions options = {}, QObject* parent = nullptr);
    ~CZellickApp() override;

    // Start-up; false ends the program before the event loop.
    bool InitInstance();
    void PostThreadMessage(int message);

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CJobScheduler& Scheduler() { return m_scheduler; }
    const CSectorThread& HeadlineJob() const { return m_headlineJob; }
    CGuiServices& Services() { return m_services; }
    CQtPrompter& Prompter() { return m_prompter; }
    CQtProfile& Profile() { return m_profile; }
    CIdleDriver& Driver() { return *m_driver; }
    CDatabase& Db() { return m_db; }
    CStoreHealth* StoreHealth() { return m_storeHealth.get(); }
    // Both exist from start-up on.
    CDesktopNotifier* Notifier() const { return m_notifier.get(); }
    CTrayIcon* Tray() const { return m_tray.get(); }

protected:
    bool event(QEvent* event) override;

private:
    class CStatusRelay;
    class CWaker;
    void OpenDirectoryView(const char* documentName);
    // The job pane and the Run button follow the headline job.
    void ShowJobState();
    // How far the store opened without asking the user, on the thread that opened it.
    struct CStoreOpening
    {
        bool recognised = false; // both connections open on one of our files
        CMigrationOutcome migration;
    };
    CStoreOpening OpenStoreQuietly(const std::string& path);
    bool IsTallyvaneStore();
    CMigrationOutcome MigrateQuietly(const std::string& path);
    // Tells the user what a migration that did not bring the schema up to date did; false when the program ends.
    bool AcceptMigration(const std::string& path, const CMigrationOutcome& outcome);
    bool BringSchemaUpToDate(const std::string& path);
    // Connects both connections and checks that the file is one of ours; otherwise offers another file or
    // ends. path becomes the file chosen.
    bool OpenDatabase(std::string& path);
    void StartCheckpointer(const std::string& path);
    bool IsSqliteFile() const;
    void SetUpAlertsOutside();

    CAppOptions m_options;
    CQtProfile m_profile;
    CSettings m_settings;
    CLogFile m_log;
    CDbConnection m_primary;
    CDbConnection m_secondary;
    CDatabase m_db;
    CQtPrompter m_prompter;
    std::unique_ptr<CWaker> m_waker;
    std::unique_ptr<ISoundPlayer> m_ownSound;
    ISoundPlayer& m_sound;
    CSystemClock m_systemClock;
    const IClock& m_clock;
    CQtWaitCursor m_waitCursor;
    CGuiHeadlineLists m_lists;
    std::unique_ptr<CStatusRelay> m_status;
    std::unique_ptr<CPolitenessGate> m_gate; // one for every job of the program
    CJobContext m_context;
    CRecordTree m_records;
    CHeadlineCounters m_counters;
    CSectorDirJob m_sectorJob;
    CIndustryDirJob m_industryJob;
    CSecurityDirJob m_securityJob;
    CSectorThread m_headlineJob;
    CJobScheduler m_scheduler;
    CGuiServices m_services;
    std::unique_ptr<CIdleDriver> m_driver;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CTrayIcon> m_tray;
    std::unique_ptr<CDesktopNotifier> m_notifier;
    std::unique_ptr<CStoreHealth> m_storeHealth; // after the connections are open
    // A SQLite file's; stopped before the connections close, the last of which copies the rest of the log back.
    std::unique_ptr<CWalCheckpointer> m_checkpointer;
};
