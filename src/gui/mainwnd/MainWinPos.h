#pragma once

class IProfile;
class QWidget;

// The main window's position in "Init"/"MainWinPos": "left,top,right,bottom,1,0", the outer rectangle in
// screen coordinates.
class CMainWinPos
{
public:
    explicit CMainWinPos(IProfile& profile) : m_profile(profile) {}
    virtual ~CMainWinPos() = default;

    bool Save(QWidget* window, bool positionOnly = true);
    // Applies a stored value of six numbers; anything else leaves the window as it is. A rectangle that would
    // come up off every screen, minimised or too small to use is brought back onto the primary screen.
    bool Restore(QWidget* window, bool positionOnly = true);

    // Where the frame is known only after the first show: the window calls this when it is moved or resized.
    static void ApplyPendingOuterSize(QWidget* window);
    static const char* const kPendingOuterSize;

private:
    IProfile& m_profile;
};
