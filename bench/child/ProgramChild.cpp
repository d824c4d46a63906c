// The program's side of the memory and start-up measurements of bench_ProgramBench, in an executable of its own
// that links what the program links and nothing of the benchmarks, as the minimal window links Qt Widgets only.
// Usage: bench_ProgramChild startup-program FOLDER | memory-program HOST
// Each prints the resident set in kB and ends.

#include <QApplication>
#include <QWindow>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchProgram.h"
#include "gui/platform/FontsAhead.h"

namespace {
int MemoryOfProgram(const std::string& siteHost)
{
    CBenchProgram program(siteHost);
    for (int message : {kMsgStartSectorDir, kMsgStartIndustryDir, kMsgStartSecurityDir}) {
        program.app->PostThreadMessage(message);
        Wait(50);
        if (!WaitFor([&] { return program.JobDone(); }, 600000)) {
            return 1;
        }
    }
    for (int message : {kMsgViewSectors, kMsgViewIndustries, kMsgViewSecurities}) {
        program.app->PostThreadMessage(message);
    }
    program.app->PostThreadMessage(kMsgRun);
    Wait(10000);
    std::printf("%ld\n", ResidentKb());
    return 0;
}

// The program as it starts on a ready folder: "visible" once the main window is exposed, then the resident set
// three seconds later, before any article.
int StartupOfProgram(const std::string& folder)
{
    CBenchProgram program(folder, "news.dat");
    QWidget* window = program.app->MainFrame();
    // Looked at every millisecond, as the minimal window does.
    QEventLoop exposed;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window->windowHandle() && window->windowHandle()->isExposed())
            exposed.quit();
    });
    poll.start(1);
    exposed.exec();
    std::printf("visible\n");
    std::fflush(stdout);
    Wait(3000);
    std::printf("%ld\n", ResidentKb());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    CFontsAhead fonts; // as the program's main does
    QApplication application(argc, argv);
    fonts.Ready();
    const std::vector<std::string> modes(argv + 1, argv + argc);
    if (modes.size() == 2 && modes[0] == "memory-program") {
        return MemoryOfProgram(modes[1]);
    }
    if (modes.size() == 2 && modes[0] == "startup-program") {
        return StartupOfProgram(modes[1]);
    }
    std::fprintf(stderr, "usage: bench_ProgramChild startup-program FOLDER | memory-program HOST\n");
    return 2;
}
