#include <QApplication>
#include <QIcon>
#include <unistd.h>

#include "gui/app/ZellickApp.h"

int main(int argc, char** argv)
{
    // Qt WebEngine refuses to start its sandbox as root.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tallyvane");
    QApplication::setOrganizationName("Corbanek Tallyvane");
    QApplication::setWindowIcon(QIcon(":/res/icon122.png"));

    int status = 1;
    {
        CZellickApp app;
        if (app.InitInstance()) {
            status = QApplication::exec();
        }
    }
    return status;
}
