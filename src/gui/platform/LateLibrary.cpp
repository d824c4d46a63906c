/*
 * Wraps the core lookup for callers that use Qt strings.
 */
#include "gui/platform/LateLibrary.h"

#include "core/util/LateLibrary.h"

QFunctionPointer LateSymbol(const QString& fileName, const char* symbol, QString* problem)
{
    std::string failure;
    void* function = LateLibrarySymbol(fileName.toStdString(), symbol, &failure);
    // Written after a successful lookup too, with whatever failure then holds.
    if (problem) {
        *problem = QString::fromStdString(failure);
    }
    return reinterpret_cast<QFunctionPointer>(function);
}
