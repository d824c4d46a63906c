#pragma once

#include <thread>

// Fontconfig reads its configuration and font caches (10 ms and more) on a thread of its own while the application
// object is made, which does not need them, so that the window's first text finds them ready. Made before the
// QApplication; Ready() once it exists.
class CFontsAhead
{
public:
    CFontsAhead();
    ~CFontsAhead();
    CFontsAhead(const CFontsAhead&) = delete;
    CFontsAhead& operator=(const CFontsAhead&) = delete;

    void Ready();

private:
    std::thread m_thread;
};
