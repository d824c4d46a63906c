#pragma once

#include <QStringList>
#include <memory>

#include "core/ports/ISoundPlayer.h"

class IWaker;

// The sound player of libtallyvane_sound (CQtSoundPlayer on Qt Multimedia), loaded at the first sound, so that the
// audio libraries stay out of the program until something rings. Without the library a sound is a beep.
class CLateSoundPlayer final : public ISoundPlayer
{
public:
    CLateSoundPlayer(IWaker& waker, QStringList folders);
    ~CLateSoundPlayer() override;
    CLateSoundPlayer(const CLateSoundPlayer&) = delete;
    CLateSoundPlayer& operator=(const CLateSoundPlayer&) = delete;

    void PlayAsync(const std::string& name) override;
    void PlaySync(const std::string& name) override;
    bool SyncPending() const override { return m_player && m_player->SyncPending(); }

private:
    ISoundPlayer* Player();

    IWaker& m_waker;
    QStringList m_folders;
    std::unique_ptr<ISoundPlayer> m_player;
};

// The one symbol the library exports: a new player.
using MakeSoundPlayerFunction = ISoundPlayer* (*)(IWaker& waker, const QStringList& folders);
inline constexpr const char kMakeSoundPlayerSymbol[] = "TallyvaneMakeSoundPlayer";
