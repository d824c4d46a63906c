#pragma once

#include <string>

// The main window's status bar. Pane 0 carries status messages; panes 1 and 2 are written by the jobs.
class IStatusBar
{
public:
    virtual ~IStatusBar() = default;
    // Shows the text in pane 0 and remembers it as the last status message.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetPaneText(int pane, const std::string& text) = 0;
};
