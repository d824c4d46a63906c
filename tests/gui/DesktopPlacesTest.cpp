// An installed copy's places, the command line, one running copy per settings and database, and the
// autostart entry's Exec quoting.

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "TestSupport.h"
#include "core/Version.h"
#include "gui/app/AppPlaces.h"
#include "gui/app/CommandLine.h"
#include "gui/app/SingleInstance.h"
#include "gui/platform/Autostart.h"
#include "gui/platform/QtSoundPlayer.h"

namespace {
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// An installed tree: <prefix>/bin beside <prefix>/share/tallyvane/news.dat.
QString MakePrefix(const CTempDir& dir)
{
    // The tests pass prefix + "/bin" to FindPlaces as the executable's folder, and FindPlaces has
    // to find the share folder from there.
    const QString prefix = Q(dir.File("usr"));
    // QFile::copy creates no folders, so the target's folder must exist before the database is
    // copied. The bin folder stays empty because only its path is used.
    QDir().mkpath(prefix + "/bin");
    QDir().mkpath(prefix + "/share/tallyvane");
    QFile::copy(TALLYVANE_SUPPLIED_DB, prefix + "/share/tallyvane/news.dat");
    return prefix;
}

// Builds an environment from NAME=value strings alone, so the HOME or XDG settings of whoever runs
// the tests can't reach the code under test. An empty list gives an environment with no variables.
QProcessEnvironment Env(const QStringList& pairs)
{
    QProcessEnvironment env;
    for (const QString& pair : pairs) {
        // The name ends at the first '=' and the value is all that follows it, so a value may hold
        // '=' itself: "A=b=c" gives A and "b=c".
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    }
    return env;
}

// Claims from another thread, as a second process would: the first copy answers from this thread's loop.
CSingleInstance::EClaim ClaimElsewhere(const QString& settings, const QString& database, const QProcessEnvironment& env,
                                       bool* answered = nullptr)
{
    CSingleInstance::EClaim claim = CSingleInstance::EClaim::Unavailable;
    bool said = false;
    // The lambda writes claim and said by reference. They are read only after wait() has returned,
    // so they need no lock. The second instance is created and destroyed on the other thread.
    std::unique_ptr<QThread> other(QThread::create([&] {
        CSingleInstance second;
        claim = second.Claim(settings, database, env);
        said = second.Answered();
    }));
    other->start();
    // The claim gives up after its own time-outs, so this ends.
    while (!other->isFinished()) {
        // qWait keeps this thread's event loop running, which the first copy needs to take the
        // connection and reply. Blocking in wait() straight away would leave the second copy
        // without an answer until its time-outs ran out.
        QTest::qWait(5);
    }
    // A QThread must not be destroyed while it runs, so the thread is joined before the unique_ptr
    // goes out of scope.
    other->wait();
    if (answered) {
        *answered = said;
    }
    return claim;
}

// A socket file whose server is gone, as a copy that was killed leaves it.
void LeaveStaleSocket(const QString& path)
{
    // Binding creates the socket file and closing the descriptor does not remove it. What is left
    // is a path that exists but refuses connections.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path is a fixed array. At most its size less one is copied, and the zeroed structure
    // supplies the ending null. A longer path would be cut and bound under another name, which the
    // exists() check in aStaleSocketIsCleanedUp would show.
    std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof(address.sun_path) - 1));
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd, 1);
    ::close(fd);
}
} // namespace

// Slots that touch files work in a CTempDir of their own and pass a made-up environment. The
// current folder and TMPDIR belong to the whole process, so the two slots that change them save
// the old value first. A slot ending in _data supplies the rows for the slot of the same name,
// which Qt Test runs once per row.
class DesktopPlacesTest : public QObject
{
    Q_OBJECT
private slots:
    void aBuildTreeKeepsItsPlaces()
    {
        CTempDir dir;
        const CAppPlaces places = FindPlaces(Q(dir.Path()), Env({"HOME=" + Q(dir.File("home"))}));
        QVERIFY(!places.installed);
        QCOMPARE(places.database, Q(dir.File("news.dat")));
        // A relative name, so the log of a build tree lands in whatever folder is current when it
        // is opened.
        QCOMPARE(places.log, QString("Log.txt"));
        QVERIFY(places.soundFolders.isEmpty());
        QString error;
        QVERIFY(PreparePlaces(places, &error));
        // A HOME was given, so if PreparePlaces had made the per-user folders for a build tree,
        // they would show up here.
        QVERIFY(!QFileInfo::exists(Q(dir.File("home"))));
    }

    void anInstalledCopyUsesTheXdgPlaces_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("state");
        QTest::newRow("defaults under HOME") << QStringList{"HOME=@/home"} << "@/home/.local/share/tallyvane"
                                             << "@/home/.local/state/tallyvane";
        // XDG_STATE_HOME ends in a slash to check that the joined path still has a single
        // separator: "@/s/" gives "@/s/tallyvane".
        QTest::newRow("XDG folders set") << QStringList{"HOME=@/home", "XDG_DATA_HOME=@/d", "XDG_STATE_HOME=@/s/"}
                                         << "@/d/tallyvane"
                                         << "@/s/tallyvane";
        // Relative XDG values give the same folders as unset ones, so the expectations equal those
        // of the first row.
        QTest::newRow("relative values are ignored")
            << QStringList{"HOME=@/home", "XDG_DATA_HOME=d", "XDG_STATE_HOME=s"} << "@/home/.local/share/tallyvane"
            << "@/home/.local/state/tallyvane";
    }

    void anInstalledCopyUsesTheXdgPlaces()
    {
        QFETCH(QStringList, env);
        QFETCH(QString, data);
        QFETCH(QString, state);
        CTempDir dir;
        const QString prefix = MakePrefix(dir);
        const QString top = Q(dir.Path());
        // The rows are made before this run's temporary folder exists, so they write its path as
        // "@". Inputs and expectations get the same replacement: with /tmp/x, "HOME=@/home"
        // becomes "HOME=/tmp/x/home".
        env.replaceInStrings("@", top);
        data.replace("@", top);
        state.replace("@", top);

        const CAppPlaces places = FindPlaces(prefix + "/bin", Env(env));
        QVERIFY(places.installed);
        QCOMPARE(places.dataDir, data);
        QCOMPARE(places.stateDir, state);
        QCOMPARE(places.database, data + "/news.dat");
        QCOMPARE(places.log, state + "/Log.txt");
        QCOMPARE(places.suppliedDatabase, prefix + "/share/tallyvane/news.dat");
        // The order matters, because Locate takes the first folder that has the sound: a user's
        // own file wins over the supplied one.
        QCOMPARE(places.soundFolders, (QStringList{data, prefix + "/share/tallyvane"}));
    }

    void theSuppliedDatabaseIsCopiedOnceAndNeverReplaced()
    {
        CTempDir dir;
        const CAppPlaces places = FindPlaces(MakePrefix(dir) + "/bin", Env({"HOME=" + Q(dir.File("home"))}));
        QString error;
        QVERIFY2(PreparePlaces(places, &error), qPrintable(error));
        QCOMPARE(ReadFile(places.database.toStdString()), ReadFile(TALLYVANE_SUPPLIED_DB));
        QVERIFY(QFileInfo(places.stateDir).isDir());
        // Masking with the two read bits must leave nothing, so neither the group nor others can
        // read the user's data folder.
        QCOMPARE(QFileInfo(places.dataDir).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // QFile::copy takes over the source's permissions, and a supplied file may be read-only.
        // The user's copy still has to be writable.
        QVERIFY(QFileInfo(places.database).isWritable());

        // The changed content tells a kept file from a fresh copy: a second copy would bring the
        // supplied bytes back.
        WriteFile(places.database.toStdString(), "the user's headlines");
        QVERIFY(PreparePlaces(places, &error));
        QCOMPARE(ReadFile(places.database.toStdString()), std::string("the user's headlines"));
        QVERIFY(!QFileInfo::exists(places.database + ".part"));
    }

    void aBuildTreeWithoutItsDatabaseIsNotTakenForAnInstalledCopy()
    {
        // Nothing beside the executable and no share/tallyvane: still the build tree, so "Failed to connect".
        CTempDir dir;
        QDir().mkpath(Q(dir.File("bin")));
        QVERIFY(!FindPlaces(Q(dir.File("bin")), Env({})).installed);
    }

    void soundsAreLookedUpInTheCurrentFolderThenTheGivenFoldersThenBuiltIn()
    {
        CTempDir dir;
        const QString data = Q(dir.File("data"));
        const QString shared = Q(dir.File("shared"));
        const QString work = Q(dir.File("work"));
        for (const QString& folder : {data, shared, work}) {
            QDir().mkpath(folder);
        }
        const QString previous = QDir::currentPath();
        // Locate looks in the current folder first, so the test must control it. The files are
        // then added from the lowest priority to the highest, and each new one must win over those
        // already there: built-in, shared, data, work.
        QDir::setCurrent(work);
        const QStringList folders{data, shared};
        // None of the folders has the file yet, so the answer is the path of the resource built
        // into the program.
        QCOMPARE(CQtSoundPlayer::Locate("Down.wav", folders), QString(":/res/Down.wav"));
        WriteFile((shared + "/Down.wav").toStdString(), "x");
        QCOMPARE(CQtSoundPlayer::Locate("Down.wav", folders), shared + "/Down.wav");
        WriteFile((data + "/Down.wav").toStdString(), "x");
        QCOMPARE(CQtSoundPlayer::Locate("Down.wav", folders), data + "/Down.wav");
        WriteFile((work + "/Down.wav").toStdString(), "x");
        QCOMPARE(CQtSoundPlayer::Locate("Down.wav", folders), work + "/Down.wav");
        // The current folder is shared by the slots that run later, so it goes back to what it
        // was.
        QDir::setCurrent(previous);
    }

    void commandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        // The long name of the chosen action, or an empty string when the program should simply
        // start.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowSecond");
        QTest::newRow("nothing") << QStringList{} << true << "" << false;
        QTest::newRow("--allow-second") << QStringList{"--allow-second"} << true << "" << true;
        QTest::newRow("--version") << QStringList{"--version"} << true << "version" << false;
        QTest::newRow("-v") << QStringList{"-v"} << true << "version" << false;
        QTest::newRow("--help") << QStringList{"--help"} << true << "help" << false;
        // Mixes an option whose value is the next argument, one with its value after '=' and one
        // without a value. Our own option after them must still be seen.
        QTest::newRow("Qt's options stay allowed")
            << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse", "--allow-second"} << true << ""
            << true;
        QTest::newRow("Chromium's arguments are not ours")
            << QStringList{"--webEngineArgs", "--no-sandbox"} << true << "" << false;
        QTest::newRow("unknown option") << QStringList{"--bogus"} << false << "" << false;
    }

    void commandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(QString, action);
        QFETCH(bool, allowSecond);
        // The parser expects the program's name first, as in argv, and does not treat it as an
        // argument.
        const CCommandLine line(QStringList{"tallyvane"} + arguments);
        QCOMPARE(line.Ok(), ok);
        // An option's names are listed with the long one last, so "-v" and "--version" both
        // compare as "version". A null action compares as the empty string.
        QCOMPARE(line.Action() ? line.Action()->option.names().constLast() : QString(), action);
        QCOMPARE(line.AllowSecond(), allowSecond);
    }

    void versionSaysWhereTheDatabaseAndTheLogAre()
    {
        CTempDir dir;
        const CAppPlaces places = FindPlaces(MakePrefix(dir) + "/bin", Env({"HOME=" + Q(dir.File("home"))}));
        const CCommandLine line(QStringList{"tallyvane", "--version"});
        QString text;
        QTextStream out(&text);
        QTextStream err(stderr);
        const CCommandContext context{line.Parser(), places, Q(dir.File("settings.conf")), places.database, out, err};
        QCOMPARE(line.RunAction(context), 0);
        // QTextStream holds its output back in a buffer, so text is complete only after the flush.
        out.flush();
        QCOMPARE(text, "Tallyvane " TALLYVANE_VERSION "\nDatabase: " + places.database + "\nLog: " + places.log +
                           "\nSettings: " + Q(dir.File("settings.conf")) + "\n");
        QVERIFY(!QFileInfo::exists(places.dataDir)); // telling where makes nothing
    }

    void theRememberedDatabaseCountsOnlyWhileItExists()
    {
        CTempDir dir;
        const QString settings = Q(dir.File("settings.conf"));
        // No settings file exists yet, so the given default comes back.
        QCOMPARE(RememberedDatabase(settings, "/default/news.dat"), QString("/default/news.dat"));
        const QString chosen = Q(FreshDatabase(dir));
        // The temporary QSettings writes its change to the file when it is destroyed at the end of
        // the statement, so the next line already reads the new value.
        QSettings(settings, QSettings::IniFormat).setValue("StartUp/DbPath", chosen);
        QCOMPARE(RememberedDatabase(settings, "/default/news.dat"), chosen);
        // The setting still names this file. Only the file is gone, and that alone brings the
        // default back.
        QFile::remove(chosen);
        QCOMPARE(RememberedDatabase(settings, "/default/news.dat"), QString("/default/news.dat"));
    }

    void aSecondStartOnTheSameFilesHandsOver()
    {
        CTempDir dir;
        const QProcessEnvironment env = Env({"XDG_RUNTIME_DIR=" + Q(dir.Path())});
        const QString settings = Q(dir.File("settings.conf"));
        const QString database = Q(FreshDatabase(dir));
        int shown = 0;
        CSingleInstance first;
        // Returns true for the first two requests and false for the third (3 < 3 fails), which
        // plays a copy that has no window yet. The counter also shows how many requests reached
        // the first copy.
        first.SetShowWindow([&shown] { return ++shown < 3; });
        QCOMPARE(first.Claim(settings, database, env), CSingleInstance::EClaim::First);
        QVERIFY(first.Path().startsWith(Q(dir.Path()) + "/tallyvane-"));

        bool answered = false;
        QCOMPARE(ClaimElsewhere(settings, database, env, &answered), CSingleInstance::EClaim::HandedOver);
        QVERIFY(answered);
        QCOMPARE(shown, 1);
        // The same files named another way are the same files.
        QCOMPARE(ClaimElsewhere(Q(dir.Path()) + "/./settings.conf", database, env),
                 CSingleInstance::EClaim::HandedOver);
        QCOMPARE(shown, 2);
        // A copy still starting has no window to show; the start still ends.
        QCOMPARE(ClaimElsewhere(settings, database, env, &answered), CSingleInstance::EClaim::HandedOver);
        // HandedOver says that a running copy was reached, Answered whether it showed its window.
        // The callback's false on this third request makes the two differ.
        QVERIFY(!answered);
        QCOMPARE(shown, 3);

        // Another database or another settings file is another copy.
        QCOMPARE(ClaimElsewhere(settings, database + ".other", env), CSingleInstance::EClaim::First);
        // The claim goes by path alone: neither ".other" file exists, yet each makes a different
        // key. Changing one of the two paths is enough.
        QCOMPARE(ClaimElsewhere(settings + ".other", database, env), CSingleInstance::EClaim::First);
        QCOMPARE(shown, 3);
    }

    void aStaleSocketIsCleanedUp()
    {
        CTempDir dir;
        const QProcessEnvironment env = Env({"XDG_RUNTIME_DIR=" + Q(dir.Path())});
        const QString settings = Q(dir.File("settings.conf"));
        const QString database = Q(dir.File("news.dat"));
        // Uses the folder, settings and database that the claim below will use, so the dead socket
        // lies exactly where the new one has to go.
        LeaveStaleSocket(CSingleInstance::SocketPath(Q(dir.Path()), settings, database));
        QVERIFY(QFileInfo::exists(CSingleInstance::SocketPath(Q(dir.Path()), settings, database)));
        CSingleInstance first;
        QCOMPARE(first.Claim(settings, database, env), CSingleInstance::EClaim::First);
        // A result of First alone would not prove that the socket works. Handing over from a
        // second copy shows that the first one listens at the cleaned-up path.
        QCOMPARE(ClaimElsewhere(settings, database, env), CSingleInstance::EClaim::HandedOver);
    }

    void withoutARuntimeFolderAPrivateFolderUnderTheTemporaryOneIsUsed()
    {
        CTempDir dir;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        // Qt takes the temporary folder from TMPDIR, which is read from the real process
        // environment and not from the one passed to SocketFolder.
        qputenv("TMPDIR", QFile::encodeName(Q(dir.Path())));
        const QString own = Q(dir.Path()) + "/tallyvane-" + QString::number(::geteuid());
        // Without XDG_RUNTIME_DIR the folder is named after the effective user, for instance
        // tallyvane-1000 for user id 1000. The call also creates it, which the stat below relies
        // on.
        QCOMPARE(CSingleInstance::SocketFolder(Env({})), own);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(own).constData(), &info), 0);
        // The mask drops the file type bits, leaving the permissions: full access for the owner
        // and none for anyone else.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        // Someone else's or an open folder is not trusted.
        ::chmod(QFile::encodeName(own).constData(), 0755);
        QCOMPARE(CSingleInstance::SocketFolder(Env({})), QString());
        CSingleInstance instance;
        // With no folder to put a socket in, the claim can't tell whether another copy runs, so it
        // is neither First nor HandedOver.
        QCOMPARE(instance.Claim("a", "b", Env({})), CSingleInstance::EClaim::Unavailable);
        qputenv("TMPDIR", savedTmp);
        // qgetenv returns an empty value for an unset variable too, and putting that back would
        // leave TMPDIR set but empty. Unsetting it restores the usual case.
        if (savedTmp.isEmpty()) {
            qunsetenv("TMPDIR");
        }
    }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        // The path is put in quotes even when nothing in it needs them, so a space requires no
        // further escape.
        QTest::newRow("plain") << "/usr/bin/tallyvane"
                               << "\"/usr/bin/tallyvane\"";
        QTest::newRow("space") << "/opt/my apps/tallyvane"
                               << "\"/opt/my apps/tallyvane\"";
        // Two escapes stack up. Quoting puts a backslash before $, ", ` and backslash, then the
        // desktop file's string rules double each backslash. So $ becomes \\$ and one backslash
        // becomes four. A percent sign is doubled because Exec would read %g as a field code.
        QTest::newRow("reserved") << "/a$b/c\"d`e\\f%g"
                                  << "\"/a\\\\$b/c\\\\\"d\\\\`e\\\\\\\\f%%g\"";
    }

    void execQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(DesktopExecQuoted(path), exec);
    }
};

QTEST_MAIN(DesktopPlacesTest)
#include "DesktopPlacesTest.moc"
