#include <gtest/gtest.h>

#include <string>

#include "core/util/LateLibrary.h"
#include "core/web/Transfer.h"

namespace {

// What a late library gives, and the reason it gives when it cannot: a missing file, a symbol it lacks.
TEST(LateLibrary, GivesTheSymbolOrSaysWhyNot)
{
    struct CCase
    {
        const char* file;
        const char* symbol;
        bool found;
        const char* problem; // a part of the reason
    };
    const CCase cases[] = {
        {"libtallyvane_transfer.so", kMakeTransferSymbol, true, ""},
        {"libtallyvane_transfer.so", "TallyvaneNoSuchSymbol", false,
         "libtallyvane_transfer.so has no "
         "TallyvaneNoSuchSymbol"},
        {"libtallyvane_missing.so", kMakeTransferSymbol, false, "libtallyvane_missing.so was not found"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.symbol);
        for (int call = 0; call < 2; ++call) { // the second call gives what the first found
            std::string problem = "unset";
            void* symbol = LateLibrarySymbol(c.file, c.symbol, &problem);
            EXPECT_EQ(symbol != nullptr, c.found);
            if (c.found) {
                EXPECT_EQ(problem, "");
            } else {
                EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            }
        }
    }
}

} // namespace
