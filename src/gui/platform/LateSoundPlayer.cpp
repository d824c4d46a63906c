/*
 * Hands each sound to a player that is made on first use by a function looked up in a shared
 * library, and beeps when there is none.
 */
#include "gui/platform/LateSoundPlayer.h"

#include <QApplication>

#include "gui/platform/LateLibrary.h"

CLateSoundPlayer::CLateSoundPlayer(IWaker& waker, QStringList folders) : m_waker(waker), m_folders(std::move(folders))
{
}

CLateSoundPlayer::~CLateSoundPlayer() = default;

ISoundPlayer* CLateSoundPlayer::Player()
{
    // A failed lookup is not remembered: m_player stays null and the next sound tries again.
    if (!m_player) {
        auto maker = reinterpret_cast<MakeSoundPlayerFunction>(
            LateSymbol(QStringLiteral("libtallyvane_sound.so"), kMakeSoundPlayerSymbol));
        // The new player belongs to m_player from here on.
        if (maker)
            m_player.reset(maker(m_waker, m_folders));
    }
    return m_player.get();
}

void CLateSoundPlayer::PlayAsync(const std::string& name)
{
    if (ISoundPlayer* player = Player())
        player->PlayAsync(name);
    else
        QApplication::beep();
}

void CLateSoundPlayer::PlaySync(const std::string& name)
{
    // Without the library nothing is queued: the beep is over at once.
    if (ISoundPlayer* player = Player())
        player->PlaySync(name);
    else
        QApplication::beep();
}
