/*
 * Plays named sounds through effects that are made once and kept. PlayAsync() starts a sound
 * directly, while PlaySync() only appends to a queue and returns. The queue moves on in
 * QueuedSoundEnded(), reached from the effect's own signal or from the guard timer, and the waker
 * is called when it runs empty. Both ways share Start() and m_playing, so a new sound stops the
 * one before it.
 */
#include "gui/platform/QtSoundPlayer.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "core/ports/IWaker.h"
#include "gui/platform/LateSoundPlayer.h"

namespace {
// Longer than any alert sound we ship; a queued sound is taken as ended after this.
constexpr int kLongestSoundMs = 4000;
} // namespace

CQtSoundPlayer::CQtSoundPlayer(IWaker& waker, QStringList folders, QObject* parent)
    : QObject(parent), m_waker(waker), m_folders(std::move(folders))
{
    m_haveAudio = !QMediaDevices::defaultAudioOutput().isNull();
    m_queueGuard.setSingleShot(true);
    connect(&m_queueGuard, &QTimer::timeout, this, &CQtSoundPlayer::QueuedSoundEnded);
}

CQtSoundPlayer::~CQtSoundPlayer() = default;

QString CQtSoundPlayer::Locate(const QString& name, const QStringList& folders)
{
    // The first folder that has the file wins, so a copy in the current directory replaces the
    // built-in sound.
    for (const QString& folder : QStringList{QDir::currentPath(), QCoreApplication::applicationDirPath()} + folders) {
        QFileInfo file(QDir(folder), name);
        if (file.isFile()) {
            return file.absoluteFilePath();
        }
    }
    QString builtIn = ":/res/" + name;
    return QFileInfo::exists(builtIn) ? builtIn : QString();
}

QSoundEffect* CQtSoundPlayer::Effect(const QString& name)
{
    auto it = m_effects.find(name);
    if (it != m_effects.end()) {
        return it->second;
    }
    QString path = Locate(name, m_folders);
    QSoundEffect* effect = nullptr;
    if (!path.isEmpty()) {
        effect = new QSoundEffect(this);
        // A resource path needs the qrc scheme to be a URL: ":/res/a.wav" becomes
        // "qrc:/res/a.wav".
        effect->setSource(path.startsWith(':') ? QUrl("qrc" + path) : QUrl::fromLocalFile(path));
        connect(effect, &QSoundEffect::playingChanged, this, [this, effect] {
            // Only the end of the current effect moves the queue on; one that Start() has just
            // stopped no longer equals m_playing.
            if (!effect->isPlaying() && effect == m_playing && !m_queue.isEmpty()) {
                QueuedSoundEnded();
            }
        });
    }
    // A name that was not found is stored as null, so the folders are not searched for it again.
    m_effects[name] = effect;
    return effect;
}

bool CQtSoundPlayer::Start(const QString& name)
{
    // Cleared before stop(), which reports the end at once: that is not the end of a queued sound.
    if (QSoundEffect* playing = m_playing) {
        m_playing = nullptr;
        playing->stop();
    }
    if (!m_haveAudio) {
        return false;
    }
    QSoundEffect* effect = Effect(name);
    if (!effect) {
        QApplication::beep();
        return false;
    }
    m_playing = effect;
    effect->play();
    return true;
}

void CQtSoundPlayer::PlayAsync(const std::string& name)
{
    Start(QString::fromStdString(name));
}

void CQtSoundPlayer::PlaySync(const std::string& name)
{
    m_queue.append(QString::fromStdString(name));
    // A size of 1 means the queue was empty and nothing else would start this sound. Later ones
    // wait for QueuedSoundEnded().
    if (m_queue.size() == 1) {
        PlayNextQueued();
    }
}

void CQtSoundPlayer::PlayNextQueued()
{
    // A sound that cannot play here ends at once, but through the event loop, so the order stays.
    int guard = Start(m_queue.first()) ? kLongestSoundMs : 0;
    m_queueGuard.start(guard);
}

void CQtSoundPlayer::QueuedSoundEnded()
{
    // Stopped first, so that a sound whose end was signalled is not ended a second time by the
    // timer.
    m_queueGuard.stop();
    if (m_queue.isEmpty()) {
        return;
    }
    // The entry leaves only when its sound is over, which keeps SyncPending() true while the last
    // one plays.
    m_queue.removeFirst();
    if (m_queue.isEmpty()) {
        m_playing = nullptr;
        m_waker.Wake();
    } else {
        PlayNextQueued();
    }
}

extern "C" ISoundPlayer* TallyvaneMakeSoundPlayer(IWaker& waker, const QStringList& folders)
{
    // Made without a parent, so the caller owns the player and has to delete it.
    return new CQtSoundPlayer(waker, folders);
}
