/*
 * Lets one copy of the program own a local socket for each pair of settings file and database, and
 * has later copies ask it to show its window. Claim() takes a file lock, then tries to connect:
 * success means another copy is there, failure means this one listens itself. From then on
 * Answer() serves requests from the event loop, so the owner must keep that loop running to reply.
 */
#include "gui/app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 5000;
// Each message ends in a newline, by which the reader knows it is complete.
const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";
const QByteArray kNoWindowAnswer = "no window yet\n";

// Links and relative spellings of an existing file come out the same. canonicalFilePath() is empty
// for a file not yet created, so the cleaned absolute path stands in.
QString Canonical(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

// A folder only this user can enter: made with 0700, or already there as this user's own, not a link.
bool IsPrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info = {};
    // lstat() does not follow a link, so a link fails the directory test. For the mode, 0755 & 077
    // leaves 055 and is refused, while 0700 leaves 0.
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}
// Held while a start claims, so that two starts at the same moment take turns. An flock rather than a QLockFile,
// which waits for the disk at every start (it syncs the file it writes); the system lets go of it however a copy
// ends.
class CClaimLock
{
public:
    // O_CLOEXEC keeps the descriptor out of programs started from here, which could otherwise hold
    // the lock on. A failed open leaves -1, which Take() reports as false.
    explicit CClaimLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
    }
    ~CClaimLock()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CClaimLock(const CClaimLock&) = delete;
    CClaimLock& operator=(const CClaimLock&) = delete;

    bool Take(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        // Tries again every 5 ms while another start holds the lock or a signal interrupts; other
        // errors end the wait at once.
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || clock.elapsed() >= timeoutMs) {
                return false;
            }
            QThread::msleep(5);
        }
        return m_fd >= 0;
    }

private:
    int m_fd;
};
} // namespace

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::SocketFolder(const QProcessEnvironment& env)
{
    const QString runtime = env.value("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        return QDir::cleanPath(runtime);
    }
    // User 1000 with /tmp as the temporary folder gets /tmp/tallyvane-1000.
    const QString own = QDir::tempPath() + "/tallyvane-" + QString::number(::geteuid());
    return IsPrivateFolder(own) ? own : QString();
}

QString CSingleInstance::SocketPath(const QString& folder, const QString& settingsFile, const QString& database)
{
    // The newline keeps pairs apart: "/a/b" with "/c" and "/a" with "/b/c" would otherwise join to
    // the same key.
    const QByteArray key = (Canonical(settingsFile) + "\n" + Canonical(database)).toUtf8();
    // Twenty hex digits keep 80 bits of the hash and a short name, as the system limits the length
    // of a socket path.
    const QString hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20);
    return folder + "/tallyvane-" + hash + ".sock";
}

CSingleInstance::EClaim CSingleInstance::Claim(const QString& settingsFile, const QString& database,
                                               const QProcessEnvironment& env)
{
    m_server.reset();
    m_path.clear();
    m_answered = false;
    const QString folder = SocketFolder(env);
    if (folder.isEmpty()) {
        return EClaim::Unavailable;
    }
    const QString path = SocketPath(folder, settingsFile, database);

    // Two starts at the same moment: one claims, the other then finds it.
    CClaimLock lock(path + ".lock");
    if (!lock.Take(kAnswerMs)) {
        return EClaim::Unavailable;
    }
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(kConnectMs)) {
        socket.write(kShowRequest);
        socket.waitForBytesWritten(kConnectMs);
        QByteArray answer;
        // The answer may come in pieces; the loop ends at the newline, at a disconnect or after 5
        // seconds of silence. The result is HandedOver even without an answer, and m_answered
        // tells whether a window was shown.
        while (!answer.endsWith('\n') && socket.waitForReadyRead(kAnswerMs)) {
            answer += socket.readAll();
        }
        m_answered = answer == kShownAnswer;
        return EClaim::HandedOver;
    }
    // A socket left by a copy that ended without removing it.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        return EClaim::Unavailable;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &CSingleInstance::Answer);
    // Kept only once it listens. The lock is released on return, so the next start finds a socket
    // it can connect to.
    m_server = std::move(server);
    m_path = path;
    return EClaim::First;
}

void CSingleInstance::Answer()
{
    // One signal may stand for several waiting clients, so the queue is drained.
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            // Half a line may arrive first; the next readyRead looks again.
            if (!client->canReadLine()) {
                return;
            }
            if (client->readLine() == kShowRequest) {
                client->write(m_show && m_show() ? kShownAnswer : kNoWindowAnswer);
            }
            // Closes only after the pending answer is written; the disconnected signal then
            // deletes the client.
            client->disconnectFromServer();
        });
    }
}
