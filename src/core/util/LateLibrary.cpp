/*
 * Finds a function in one of the program's own shared libraries at run time. LateLibrarySymbol
 * walks the paths LateLibraryCandidates builds, the first of them from ProgramFolder, takes the
 * first library that yields the symbol, and records the outcome, good or bad, in a map shared by
 * all threads under one mutex.
 */
#include "core/util/LateLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

#include "core/Version.h"

namespace {
std::string ProgramFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned size. On
    // failure the current folder stands in.
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0) {
        return ".";
    }
    const std::string program(path, static_cast<std::size_t>(size));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}
} // namespace

std::vector<std::string> LateLibraryCandidates(const std::string& fileName)
{
    return {ProgramFolder() + "/" + TALLYVANE_BIN_TO_LIBS + "/" + fileName,
            std::string(TALLYVANE_LIBS_BUILD_DIR) + "/" + fileName};
}

void* LateLibrarySymbol(const std::string& fileName, const char* symbol, std::string* problem)
{
    // What each library gave, or why it could not: it is tried once.
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::pair<void*, std::string>> found;
    // The lock is held through dlopen, so two threads cannot load here at once; a library's static
    // initialisers must not call back into this function.
    std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(fileName, std::string(symbol));
    auto known = found.find(key);
    if (known == found.end()) {
        void* function = nullptr;
        std::string failure;
        for (const std::string& path : LateLibraryCandidates(fileName)) {
            if (access(path.c_str(), F_OK) != 0) {
                continue;
            }
            // Never unloaded: Qt WebEngine cannot be started twice in one process.
            void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
            if (!library) {
                const char* error = dlerror();
                failure = error ? error : path + " could not be loaded";
                continue;
            }
            function = dlsym(library, symbol);
            if (function) {
                break;
            }
            // A library without the symbol does not end the search; the reason is reported only if
            // no later path succeeds.
            failure = path + " has no " + symbol;
        }
        if (!function && failure.empty()) {
            failure = fileName + " was not found";
        }
        known = found.emplace(key, std::make_pair(function, function ? std::string() : failure)).first;
    }
    if (problem) {
        *problem = known->second.second;
    }
    return known->second.first;
}
