#pragma once

#include <string>
#include <vector>

// Parts of the program that bring heavy libraries with them (the transfer on libcurl, the web view, the sound
// backend) are libraries of their own, loaded when first needed, so that nothing pays for them before then.

// Where a library of the program is looked for, in order: beside the installed program, then the build tree.
std::vector<std::string> LateLibraryCandidates(const std::string& fileName);

// The symbol from the program's library of this file name, loading the library at the first call and keeping it
// loaded; nullptr, with the reason in *problem, when it cannot be loaded. Safe from any thread.
void* LateLibrarySymbol(const std::string& fileName, const char* symbol, std::string* problem = nullptr);
