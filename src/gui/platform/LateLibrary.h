#pragma once

#include <QString>
#include <QStringList>

// Parts of the program that bring heavy libraries with them (the web view, the sound backend) are libraries of
// their own, loaded when first needed, so that nothing pays for them before then.

// Where a library of the program is looked for, in order: beside the installed program, then the build tree.
QStringList LateLibraryCandidates(const QString& fileName);

// The symbol from the program's library of this file name, loading the library at the first call and keeping it
// loaded; nullptr, with the reason in *problem, when it cannot be loaded.
QFunctionPointer LateSymbol(const QString& fileName, const char* symbol, QString* problem = nullptr);
