#include "gui/views/WebModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace {
MakeWebViewFunction LoadMaker(QString* problem)
{
    static MakeWebViewFunction maker = nullptr;
    static QString failure;
    if (maker || !failure.isEmpty()) {
        if (problem)
            *problem = failure;
        return maker;
    }
    for (const QString& path : WebModuleCandidates()) {
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: Qt WebEngine cannot be started twice in one process.
        auto* library = new QLibrary(path);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        if (library->load()) {
            maker = reinterpret_cast<MakeWebViewFunction>(library->resolve(kMakeWebViewSymbol));
            if (maker)
                return maker;
        }
        failure = library->errorString();
        delete library;
    }
    if (failure.isEmpty())
        failure = QStringLiteral("libtallyvane_web.so was not found");
    if (problem)
        *problem = failure;
    return nullptr;
}
} // namespace

QStringList WebModuleCandidates()
{
    const QString name = QStringLiteral("libtallyvane_web.so");
    const QString bin = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(bin + "/" + TALLYVANE_BIN_TO_WEB + "/" + name),
            QDir::cleanPath(QStringLiteral(TALLYVANE_WEB_BUILD_DIR) + "/" + name)};
}

QWidget* MakeWebView(const CWebViewHooks& hooks, QWidget* parent, QString* problem)
{
    MakeWebViewFunction maker = LoadMaker(problem);
    return maker ? maker(hooks, parent) : nullptr;
}
