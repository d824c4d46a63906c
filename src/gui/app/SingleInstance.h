#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

// One running copy per settings file and database, so that two copies never share the log and the
// database by accident. The first copy listens on a local socket named from both; a later start on the
// same pair asks it to show its window and ends.
class CSingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSingleInstance)
public:
    enum class EClaim
    {
        First,       // this copy now answers later starts
        HandedOver,  // another copy runs on the same files and was asked to show itself
        Unavailable, // no socket could be made here; the program runs without the check
    };

    explicit CSingleInstance(QObject* parent = nullptr);
    ~CSingleInstance() override;

    // $XDG_RUNTIME_DIR, else a folder of this user's own under the temporary folder (as for root).
    static QString SocketFolder(const QProcessEnvironment& env);
    static QString SocketPath(const QString& folder, const QString& settingsFile, const QString& database);

    // Claims the pair; called again (another database chosen), it gives up the previous claim first.
    EClaim Claim(const QString& settingsFile, const QString& database,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    QString Path() const { return m_path; }
    // After HandedOver: whether the other copy said it showed its window (it has none while it starts).
    bool Answered() const { return m_answered; }

    // What this copy does when a later start asks for its window: true when a window was shown.
    void SetShowWindow(std::function<bool()> show) { m_show = std::move(show); }

private:
    void Answer();

    std::unique_ptr<QLocalServer> m_server;
    QString m_path;
    bool m_answered = false;
    std::function<bool()> m_show;
};
