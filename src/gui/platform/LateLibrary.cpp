#include "gui/platform/LateLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <map>
#include <utility>

QStringList LateLibraryCandidates(const QString& fileName)
{
    const QString bin = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(bin + "/" + TALLYVANE_BIN_TO_LIBS + "/" + fileName),
            QDir::cleanPath(QStringLiteral(TALLYVANE_LIBS_BUILD_DIR) + "/" + fileName)};
}

QFunctionPointer LateSymbol(const QString& fileName, const char* symbol, QString* problem)
{
    // What each library gave, or why it could not: it is tried once.
    static std::map<std::pair<QString, QString>, std::pair<QFunctionPointer, QString>> found;
    const auto key = std::make_pair(fileName, QString::fromLatin1(symbol));
    auto known = found.find(key);
    if (known == found.end()) {
        QFunctionPointer function = nullptr;
        QString failure;
        for (const QString& path : LateLibraryCandidates(fileName)) {
            if (!QFileInfo::exists(path))
                continue;
            // Never unloaded: Qt WebEngine cannot be started twice in one process.
            auto* library = new QLibrary(path);
            library->setLoadHints(QLibrary::PreventUnloadHint);
            if (library->load()) {
                function = library->resolve(symbol);
                if (function)
                    break;
            }
            failure = library->errorString();
            delete library;
        }
        if (!function && failure.isEmpty())
            failure = fileName + " was not found";
        known = found.emplace(key, std::make_pair(function, function ? QString() : failure)).first;
    }
    if (problem)
        *problem = known->second.second;
    return known->second.first;
}
