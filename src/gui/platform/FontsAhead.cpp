/*
 * Runs FcInit() on a thread joined once, by Ready() or else the destructor.
 */
#include "gui/platform/FontsAhead.h"

#include <fontconfig/fontconfig.h>

CFontsAhead::CFontsAhead() : m_thread([] { FcInit(); }) {}

CFontsAhead::~CFontsAhead()
{
    Ready();
}

void CFontsAhead::Ready()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}
