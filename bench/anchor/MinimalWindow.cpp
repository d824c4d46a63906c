// The memory and start-up anchor: an empty Qt main window in a program that links Qt Widgets only. It
// prints "visible" once the window is exposed, then its resident set in kB three seconds later.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        poll.stop();
        std::printf("visible\n");
        std::fflush(stdout);
        QTimer::singleShot(3000, [] {
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("VmRSS:", 0) == 0)
                    std::printf("%ld\n", std::stol(line.substr(6)));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    poll.start(1);
    return QApplication::exec();
}
