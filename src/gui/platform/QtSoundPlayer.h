#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>

#include "core/ports/ISoundPlayer.h"

class IWaker;
class QSoundEffect;

// Sounds by name on QSoundEffect, in libtallyvane_sound (see CLateSoundPlayer): the current directory first, then
// beside the executable, then the folders given (an installed copy's data folders), then the copies compiled into the
// program; the default alert sound when none is found. Synchronous sounds are queued and played one after another
// without freezing the window; the waker is told when the queue is empty.
class CQtSoundPlayer final : public QObject, public ISoundPlayer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CQtSoundPlayer)
public:
    explicit CQtSoundPlayer(IWaker& waker, QStringList folders = {}, QObject* parent = nullptr);
    ~CQtSoundPlayer() override;

    void PlayAsync(const std::string& name) override;
    void PlaySync(const std::string& name) override;
    bool SyncPending() const override { return !m_queue.isEmpty(); }

    // Where a sound of this name is found; empty when nowhere.
    static QString Locate(const QString& name, const QStringList& folders = {});

private:
    QSoundEffect* Effect(const QString& name);
    // Starts the sound; false when it cannot be played here (no file, no audio device).
    bool Start(const QString& name);
    void PlayNextQueued();
    void QueuedSoundEnded();

    IWaker& m_waker;
    QStringList m_folders;
    std::map<QString, QSoundEffect*> m_effects;
    QSoundEffect* m_playing = nullptr;
    QStringList m_queue; // the first entry is playing
    QTimer m_queueGuard; // ends a queued sound whose end is never signalled
    bool m_haveAudio = false;
};
