/*
 * Finds the web library's factory function by its exported name and calls it, or returns nullptr
 * when the lookup fails.
 */
#include "gui/views/WebModule.h"

#include "gui/platform/LateLibrary.h"

QWidget* MakeWebView(const CWebViewHooks& hooks, QWidget* parent, QString* problem)
{
    auto maker = reinterpret_cast<MakeWebViewFunction>(
        LateSymbol(QStringLiteral("libtallyvane_web.so"), kMakeWebViewSymbol, problem));
    return maker ? maker(hooks, parent) : nullptr;
}
