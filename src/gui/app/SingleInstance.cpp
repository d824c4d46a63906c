#include "gui/app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 5000;
const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";
const QByteArray kNoWindowAnswer = "no window yet\n";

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
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}
// Held while a start claims, so that two starts at the same moment take turns. An flock rather than a QLockFile,
// which waits for the disk at every start (it syncs the file it writes); the system lets go of it however a copy
// ends.
class CClaimLock
{
public:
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

// The socket's address; false when the path is too long for one.
bool SocketAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray name = QFile::encodeName(path);
    *address = {};
    address->sun_family = AF_UNIX;
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof(address->sun_path)) {
        return false;
    }
    std::memcpy(address->sun_path, name.constData(), std::size_t(name.size()));
    return true;
}

// Waits up to timeoutMs for the socket to be ready for events; false on a time-out or an error.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd watched = {fd, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (watched.revents & (events | POLLHUP)) != 0;
}

// The answer of the copy listening at the path to a request to show its window; false when none listens there.
bool AskTheFirstCopy(const QString& path, QByteArray* answer)
{
    sockaddr_un address;
    if (!SocketAddress(path, &address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EAGAIN) && WaitFor(fd, POLLOUT, kConnectMs)) {
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (connected) {
        ::send(fd, kShowRequest.constData(), std::size_t(kShowRequest.size()), MSG_NOSIGNAL);
        char buffer[64];
        while (!answer->endsWith('\n') && WaitFor(fd, POLLIN, kAnswerMs)) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            answer->append(buffer, int(got));
        }
    }
    ::close(fd);
    return connected;
}

// One later start's request, answered once its line is in.
class CRequest final : public QObject
{
public:
    CRequest(int fd, std::function<bool()> show, QObject* parent)
        : QObject(parent), m_fd(fd), m_show(std::move(show)), m_readable(fd, QSocketNotifier::Read)
    {
        connect(&m_readable, &QSocketNotifier::activated, this, &CRequest::Read);
    }
    ~CRequest() override { ::close(m_fd); }
    CRequest(const CRequest&) = delete;
    CRequest& operator=(const CRequest&) = delete;

private:
    void Read()
    {
        char buffer[64];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        if (got > 0) {
            m_line.append(buffer, int(got));
            if (!m_line.contains('\n') && m_line.size() < 64) {
                return;
            }
            if (m_line == kShowRequest) {
                const QByteArray& answer = m_show() ? kShownAnswer : kNoWindowAnswer;
                ::send(m_fd, answer.constData(), std::size_t(answer.size()), MSG_NOSIGNAL);
            }
        }
        m_readable.setEnabled(false);
        deleteLater();
    }

    int m_fd;
    std::function<bool()> m_show;
    QSocketNotifier m_readable;
    QByteArray m_line;
};
} // namespace

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {}

CSingleInstance::~CSingleInstance()
{
    StopListening();
}

QString CSingleInstance::SocketFolder(const QProcessEnvironment& env)
{
    const QString runtime = env.value("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        return QDir::cleanPath(runtime);
    }
    const QString own = QDir::tempPath() + "/tallyvane-" + QString::number(::geteuid());
    return IsPrivateFolder(own) ? own : QString();
}

QString CSingleInstance::SocketPath(const QString& folder, const QString& settingsFile, const QString& database)
{
    const QByteArray key = (Canonical(settingsFile) + "\n" + Canonical(database)).toUtf8();
    const QString hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20);
    return folder + "/tallyvane-" + hash + ".sock";
}

CSingleInstance::EClaim CSingleInstance::Claim(const QString& settingsFile, const QString& database,
                                               const QProcessEnvironment& env)
{
    StopListening();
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
    QByteArray answer;
    if (AskTheFirstCopy(path, &answer)) {
        m_answered = answer == kShownAnswer;
        return EClaim::HandedOver;
    }
    sockaddr_un address;
    if (!SocketAddress(path, &address)) {
        return EClaim::Unavailable;
    }
    const QByteArray name = QFile::encodeName(path);
    // A socket left by a copy that ended without removing it.
    ::unlink(name.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Only this user may ask for the window; no one can connect before listen().
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return EClaim::Unavailable;
    }
    m_listener = fd;
    m_path = path;
    m_incoming = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_incoming.get(), &QSocketNotifier::activated, this, &CSingleInstance::Answer);
    return EClaim::First;
}

void CSingleInstance::Answer()
{
    for (;;) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            return;
        }
        new CRequest(
            client, [this] { return m_show && m_show(); }, this);
    }
}

void CSingleInstance::StopListening()
{
    m_incoming.reset();
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
        ::unlink(QFile::encodeName(m_path).constData());
    }
    m_path.clear();
}
