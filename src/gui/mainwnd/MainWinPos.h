#pragma once

class IProfile;
class QWidget;

// The main window's position in "Init"/"MainWinPos": "left,top,right,bottom,1,0", the outer rectangle (frame
// included) in screen coordinates.
class CMainWinPos final
{
public:
    explicit CMainWinPos(IProfile& profile) : m_profile(profile) {}
    virtual ~CMainWinPos() = default;

    // A maximised or minimised window is saved at its last normal rectangle, as it comes back as a normal window.
    bool Save(QWidget* window, bool positionOnly = true);
    // Applies a stored value of six numbers; anything else leaves the window as it is. A rectangle that would
    // come up off every screen, minimised or too small to use is brought back onto the primary screen; one larger
    // than its screen is fitted to it.
    bool Restore(QWidget* window, bool positionOnly = true);

    // Follows the window from its creation: the outer rectangle it had when last normal, and, once the window
    // manager has framed it, the frame that Restore asked for.
    static void Track(QWidget* window);

private:
    IProfile& m_profile;
};
