// The page session's transfer linked into the fuzz target, where the program loads it as a library: libcurl is the
// fake one here, and a sanitized build has no such library to load.
#include "core/web/Transfer.h"

extern "C" ITransfer* TallyvaneMakeTransfer(const CPageSessionServices& services, const std::atomic<bool>& abort);

std::unique_ptr<ITransfer> MakeTransfer(const CPageSessionServices& services, const std::atomic<bool>& abort,
                                        std::string*)
{
    return std::unique_ptr<ITransfer>(TallyvaneMakeTransfer(services, abort));
}
