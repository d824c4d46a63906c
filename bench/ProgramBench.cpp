// Whole-program measurements, each reported beside its anchor:
//   idle        CPU used by the running program over 10 s with no job (goal: under 1% of one core)
//   latency     event-loop delay while the headline job runs, 99th percentile (goal: under 20 ms)
//   pages       quote pages handled per second by the headline job against the finance site, against a
//               plain HTTP client fetching the same pages on one keep-alive connection (goal: at least 1/4)
//   memory      resident set with a few thousand securities gathered, the three directory windows open
//               and the headline job running, against an empty Qt main window (goal: under 2 times)
// Usage: bench_ProgramBench [idle|latency|pages|memory]...   (no argument: all four)

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <httplib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "FinanceSite.h"
#include "ProgramRun.h"
#include "gui/mainwnd/MainFrame.h"
#include "core/storage/TableOps.h"

namespace {
double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Condition> bool WaitFor(Condition done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        Wait(20);
    }
    return true;
}

// The real program on a fresh database, its hosts pointed at the site.
struct CBenchProgram
{
    CTempDir dir;
    CProgramRun run;
    std::unique_ptr<CZellickApp>& app = run.app;

    explicit CBenchProgram(const CFinanceSite* site) : run(dir, PrepareFolder(dir, site))
    {
        if (!app->InitInstance()) {
            std::fprintf(stderr, "start-up failed\n");
            std::exit(1);
        }
    }
    static std::string PrepareFolder(const CTempDir& dir, const CFinanceSite* site)
    {
        if (site) {
            CProgramRun::UseSite(dir, site->Host());
        }
        return FreshDatabase(dir);
    }
    int PagesRead() { return std::atoi(app->MainFrame()->PaneText(2).toStdString().c_str()); }
    bool JobDone() { return app->Scheduler().JobCode() == kJobNone; }
};

void FillMarketGuide(CDatabase& db, const CFinanceSite& site, const std::string& sector)
{
    CDbTransaction transaction(db.On(Sql::kSecurityInsert));
    for (const CSiteCompany& company : site.Companies()) {
        if (company.sector == sector) {
            AddSecurityRow(db, company.sector, company.industry, company.name, company.symbol);
        }
    }
}

void Idle()
{
    CBenchProgram program(nullptr);
    Wait(1000);
    double before = CpuSeconds();
    Wait(10000);
    double used = CpuSeconds() - before;
    std::printf("idle: %.3f s CPU in 10 s = %.2f%% of one core (goal < 1%%)\n", used, used * 10.0);
}

void Latency()
{
    CFinanceSite site({3, 300, 1, true});
    site.Start(0);
    CBenchProgram program(&site);
    FillMarketGuide(program.app->Db(), site, "Technology");
    program.app->PostThreadMessage(kMsgRun);

    std::vector<double> delays;
    QElapsedTimer clock;
    clock.start();
    qint64 expected = 0;
    const int periodMs = 5;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        qint64 now = clock.nsecsElapsed();
        if (expected) {
            delays.push_back(std::max<qint64>(0, now - expected) / 1e6);
        }
        expected = now + periodMs * 1000000LL;
    });
    tick.start(periodMs);
    Wait(10000);
    tick.stop();
    std::sort(delays.begin(), delays.end());
    auto at = [&](double q) { return delays.empty() ? 0.0 : delays[std::size_t(q * (delays.size() - 1))]; };
    std::printf("latency: %zu ticks while the headline job ran (%d pages): median %.2f ms, p99 %.2f ms, max %.2f ms "
                "(goal p99 < 20 ms)\n",
                delays.size(), program.PagesRead(), at(0.5), at(0.99), at(1.0));
}

void Pages()
{
    CFinanceSite site({5, 300, 0, true});
    site.Start(0);
    std::vector<std::string> symbols;
    for (const CSiteCompany& company : site.Companies()) {
        if (company.sector == "Technology") {
            symbols.push_back(company.symbol);
        }
    }

    // The anchor: the same pages, one keep-alive connection, nothing else.
    httplib::Client client("127.0.0.1", site.Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    QElapsedTimer clock;
    clock.start();
    int fetched = 0;
    while (clock.elapsed() < 5000) {
        for (const std::string& symbol : symbols) {
            std::string lower = symbol;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (client.Get(("/q?s=" + lower + "&d=t").c_str())) {
                ++fetched;
            }
        }
    }
    double plainRate = fetched * 1000.0 / clock.elapsed();

    // The program: the first round stores every headline; after it each page ends at its first headline.
    CBenchProgram program(&site);
    FillMarketGuide(program.app->Db(), site, "Technology");
    program.app->PostThreadMessage(kMsgRun);
    WaitFor([&] { return program.PagesRead() >= int(symbols.size()) + 1; }, 120000);
    int startPages = program.PagesRead();
    double busyBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    clock.restart();
    Wait(10000);
    double programRate = (program.PagesRead() - startPages) * 1000.0 / clock.elapsed();
    double busy = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - busyBefore) * 1000.0 / clock.elapsed();
    std::printf("pages: headline job %.0f pages/s (window thread busy %.0f%%), plain client %.0f pages/s, "
                "ratio %.2f (goal >= 0.25)\n",
                programRate, busy * 100.0, plainRate, programRate / plainRate);
}

// Child process modes: print the resident set in kB and end.
int MemoryOfProgram()
{
    CFinanceSite site({11, 3000, 1, true});
    site.Start(0);
    CBenchProgram program(&site);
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

int MemoryOfEmptyWindow()
{
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    Wait(3000);
    std::printf("%ld\n", ResidentKb());
    return 0;
}

long ChildResident(const char* mode)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode});
    child.waitForFinished(900000);
    return child.readAllStandardOutput().trimmed().toLong();
}

void Memory()
{
    long program = ChildResident("memory-program");
    long anchor = ChildResident("memory-anchor");
    std::printf("memory: program %ld kB, empty Qt main window %ld kB, ratio %.2f (goal < 2)\n", program, anchor,
                anchor ? double(program) / anchor : 0.0);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    std::vector<std::string> modes(argv + 1, argv + argc);
    if (modes.size() == 1 && modes[0] == "memory-program") {
        return MemoryOfProgram();
    }
    if (modes.size() == 1 && modes[0] == "memory-anchor") {
        return MemoryOfEmptyWindow();
    }
    if (modes.empty()) {
        modes = {"idle", "latency", "pages", "memory"};
    }
    for (const std::string& mode : modes) {
        if (mode == "idle") {
            Idle();
        } else if (mode == "latency") {
            Latency();
        } else if (mode == "pages") {
            Pages();
        } else if (mode == "memory") {
            Memory();
        } else {
            std::fprintf(stderr, "unknown measurement %s\n", mode.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
