/*
 * Looks up the library's maker function by its symbol name and takes ownership of the transfer it
 * returns; without the symbol the result is empty.
 */
#include "core/util/LateLibrary.h"
#include "core/web/Transfer.h"

std::unique_ptr<ITransfer> MakeTransfer(const CPageSessionServices& services, const std::atomic<bool>& abort,
                                        std::string* problem)
{
    auto maker = reinterpret_cast<MakeTransferFunction>(
        LateLibrarySymbol("libtallyvane_transfer.so", kMakeTransferSymbol, problem));
    return std::unique_ptr<ITransfer>(maker ? maker(services, abort) : nullptr);
}
