#pragma once

#include <QString>

// The symbol from the program's library of this file name (core/util/LateLibrary.h), for the windows' parts.
QFunctionPointer LateSymbol(const QString& fileName, const char* symbol, QString* problem = nullptr);
