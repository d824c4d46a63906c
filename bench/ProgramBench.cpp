// Whole-program measurements, each reported beside its anchor measured in the same run:
//   idle        CPU used by the running program over 10 s with no job (goal: under 1% of one core)
//   latency     event-loop delay while the headline job runs and headlines arrive, p99 and max
//               (goal: p99 under 10 ms, max under 25 ms)
//   pages       quote pages handled per second by the headline job in its steady round, against
//               `wrk -t1 -c1` on the same pages (goal: at least 0.5), a plain keep-alive client and the program's page
//               session alone, one request at a time (the transfer with nothing else on the window thread; the job,
//               which has the next request wait behind the one on its way, can pass it); and its first round, where
//               every headline is new, against the steady round (goal: at least 0.5), of that sector and of one of
//               thousands of securities
//   memory      start-up to a visible window and the resident set before the first article of the program
//               (bench_ProgramChild: the program's libraries only), against a minimal program (bench_MinimalWindow:
//               a QMainWindow, Qt Widgets only) started the same way, the medians of three launches of each taken in
//               turn (goals: under 2 times each); then the resident set
//               with a directory gathered, the three directory windows open and the job running (goal: under 2.5
//               times), the site in a process of its own so that only the program is weighed
// Run under a display (scripts/bench.sh uses Xvfb) for figures worth quoting.
// Usage: bench_ProgramBench [idle|latency|pages|memory]...   (no argument: all four)

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <httplib.h>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchProgram.h"
#include "FinanceSite.h"
#include "core/log/LogFile.h"
#include "core/ports/IClock.h"
#include "core/ports/IWaker.h"
#include "core/storage/TableOps.h"
#include "core/web/PageSession.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/views/HeadlineListModel.h"

namespace {
double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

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
    CBenchProgram program{std::string()};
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
    CBenchProgram program(site.Host());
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
                "(goal p99 < 10 ms, max < 25 ms)\n",
                delays.size(), program.PagesRead(), at(0.5), at(0.99), at(1.0));
}

// Requests per second of `wrk -t1 -c1` for five seconds, asking for the pages in turn; 0 when wrk is missing. The
// requests are made once, by a script of wrk's, so that taking turns costs wrk nothing per request.
double WrkRate(const CTempDir& dir, int port, const std::vector<std::string>& paths)
{
    std::string script = "local requests = {}\n";
    for (const std::string& path : paths) {
        script += "requests[#requests + 1] = wrk.format(\"GET\", \"" + path + "\")\n";
    }
    script += "local next = 0\nrequest = function()\n  next = next % #requests + 1\n  return requests[next]\nend\n";
    const std::string scriptFile = dir.File("pages.lua");
    WriteFile(scriptFile, script);
    QProcess wrk;
    wrk.start("wrk", {"-t1", "-c1", "-d5s", "-s", QString::fromStdString(scriptFile),
                      QString::fromStdString("http://127.0.0.1:" + std::to_string(port))});
    if (!wrk.waitForFinished(30000))
        return 0;
    const QRegularExpressionMatch match =
        QRegularExpression("Requests/sec:\\s*([0-9.]+)").match(QString::fromLatin1(wrk.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

// Pages per second of the program's own page session alone, one request after another on the same pages as the
// plain client, each end waited for before the next request is made.
double SessionRate(const CTempDir& dir, const std::string& host, const std::vector<std::string>& symbols)
{
    struct CWaker final : IWaker
    {
        std::mutex mutex;
        std::condition_variable woken;
        bool wake = false;
        void Wake() override
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                wake = true;
            }
            woken.notify_one();
        }
    } waker;
    CLogFile log(dir.File("session-log.txt"));
    CSystemClock clock;
    CPageSession session("Technology Sector Thread", {log, waker, clock});
    session.Connect("http://" + host);
    QElapsedTimer elapsed;
    elapsed.start();
    int fetched = 0;
    while (elapsed.elapsed() < 5000) {
        for (const std::string& symbol : symbols) {
            CFetchRequest request;
            request.url = "http://" + host + "/q?s=" + symbol + "&d=t";
            session.BeginFetch(request);
            std::unique_lock<std::mutex> lock(waker.mutex);
            waker.woken.wait(lock, [&] { return waker.wake || session.FetchFinished(); });
            waker.wake = false;
            lock.unlock();
            fetched += session.EndFetch() ? 1 : 0;
        }
    }
    return fetched * 1000.0 / elapsed.elapsed();
}

// The program's first round of a sector, where every headline is new, and then its steady round, where each page ends
// at its first headline, in pages per second; 0 for a first round that never showed every security.
struct CRounds
{
    double first = 0;
    double steady = 0;
    double steadyBusy = 0; // of the window thread, over the steady round
};

CRounds ProgramRounds(const CFinanceSite& site, const std::string& sector, std::size_t securities)
{
    // The first round ends once a row of every security is shown, so once each of its pages is committed and shown;
    // looked at every millisecond, as it may last a tenth of a second. Not once nothing waits for the store: the site
    // has a new headline now and then, so the pages of the second round keep giving it some. A row is inserted, or
    // at the list's bound takes the place of the oldest (every row's data changes, the newest last).
    CRounds rounds;
    CBenchProgram program(site.Host());
    FillMarketGuide(program.app->Db(), site, sector);
    auto* mainList = dynamic_cast<CHeadlineListModel*>(program.app->Services().lists.MainList());
    if (!mainList) {
        std::fprintf(stderr, "no headline window\n");
        return rounds;
    }
    std::set<std::string> symbolsShown;
    QObject::connect(mainList, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            symbolsShown.insert(mainList->Text(row, 0));
    });
    QObject::connect(mainList, &QAbstractItemModel::dataChanged,
                     [&] { symbolsShown.insert(mainList->Text(mainList->RowCount() - 1, 0)); });
    // Run, as a user would, on a window drawn once: its first drawing (about 15 ms here) is the start-up's.
    Wait(1000);
    QElapsedTimer clock;
    clock.start();
    program.app->PostThreadMessage(kMsgRun);
    if (!WaitFor([&] { return symbolsShown.size() >= securities; }, 300000, 1)) {
        std::fprintf(stderr, "the first round showed rows of %zu of the %zu securities\n", symbolsShown.size(),
                     securities);
        return rounds;
    }
    rounds.first = securities * 1000.0 / std::max<qint64>(1, clock.elapsed());
    const int startPages = program.PagesRead();
    const double busyBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    clock.restart();
    Wait(10000);
    rounds.steady = (program.PagesRead() - startPages) * 1000.0 / clock.elapsed();
    rounds.steadyBusy = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - busyBefore) * 1000.0 / clock.elapsed();
    return rounds;
}

std::vector<std::string> LowerSymbolsOf(const CFinanceSite& site, const std::string& sector)
{
    std::vector<std::string> symbols;
    for (const CSiteCompany& company : site.Companies()) {
        if (company.sector == sector) {
            std::string lower = company.symbol;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            symbols.push_back(lower);
        }
    }
    return symbols;
}

void PrintFirstRound(std::size_t securities, const CRounds& rounds)
{
    std::printf("first round: %zu securities, every headline new, %.0f pages/s against the steady %.0f, ratio %.2f "
                "(goal >= 0.5)\n",
                securities, rounds.first, rounds.steady, rounds.steady ? rounds.first / rounds.steady : 0.0);
}

void Pages()
{
    CFinanceSite site({5, 3000, 1, true});
    site.Start(0);
    const std::vector<std::string> symbols = LowerSymbolsOf(site, "Technology");

    // The limits: wrk on the same pages in the same order, and a plain client on them over one connection. The site
    // answers one page asked for again and again sooner than the sector's pages in turn (about 100 against 125 us of
    // its thread here), so wrk on one page alone, also shown, is a limit no client of the sector's pages reaches.
    std::vector<std::string> paths;
    for (const std::string& symbol : symbols) {
        paths.push_back("/q?s=" + symbol + "&d=t");
    }
    CTempDir wrkDir;
    const double wrkRate = WrkRate(wrkDir, site.Port(), paths);
    const double wrkOnePageRate = WrkRate(wrkDir, site.Port(), {paths.front()});
    httplib::Client client("127.0.0.1", site.Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    QElapsedTimer clock;
    clock.start();
    int fetched = 0;
    while (clock.elapsed() < 5000) {
        for (const std::string& path : paths) {
            if (client.Get(path.c_str())) {
                ++fetched;
            }
        }
    }
    double plainRate = fetched * 1000.0 / clock.elapsed();
    CTempDir sessionDir;
    const double sessionRate = SessionRate(sessionDir, site.Host(), symbols);

    const CRounds rounds = ProgramRounds(site, "Technology", symbols.size());
    const double programRate = rounds.steady;
    std::printf("pages: headline job %.0f pages/s (window thread busy %.0f%%); wrk -t1 -c1 %.0f pages/s, ratio %.2f "
                "(goal >= 0.5); plain client %.0f pages/s, ratio %.2f; wrk on one page %.0f pages/s, ratio %.2f\n",
                programRate, rounds.steadyBusy * 100.0, wrkRate, wrkRate ? programRate / wrkRate : 0.0, plainRate,
                programRate / plainRate, wrkOnePageRate, wrkOnePageRate ? programRate / wrkOnePageRate : 0.0);
    std::printf("page session alone: %.0f pages/s, %.2f of wrk, the job %.2f of it\n", sessionRate,
                wrkRate ? sessionRate / wrkRate : 0.0, sessionRate ? programRate / sessionRate : 0.0);
    PrintFirstRound(symbols.size(), rounds);

    // A round of a few hundred pages lasts a tenth of a second, of which the round's start (the transfer library
    // loaded, the store's first commit, the list's first rows drawn) takes about 20 ms, whatever the sector's size.
    // The largest sectors of a real market hold thousands: here Technology of 30,000 companies. A new headline
    // about every 20 s per symbol leaves its steady round, of half a second or so, as many pages with a new headline
    // as the small sector's has. The site's first answer for a page costs it more than later ones (about 200
    // against 175 us here), so it gives every page once before the program's round, as wrk and the plain client did
    // for the small sector.
    CFinanceSite large({5, 30000, 20, true});
    large.Start(0);
    const std::vector<std::string> largeSymbols = LowerSymbolsOf(large, "Technology");
    httplib::Client warmer("127.0.0.1", large.Port());
    warmer.set_keep_alive(true);
    for (const std::string& symbol : largeSymbols) {
        warmer.Get(("/q?s=" + symbol + "&d=t").c_str());
    }
    PrintFirstRound(largeSymbols.size(), ProgramRounds(large, "Technology", largeSymbols.size()));
}

struct CChildFigures
{
    double visibleMs = 0;
    long residentKb = 0;
};

// Starts a program with the same environment, timing it to its "visible" line; the resident set it prints last.
CChildFigures RunChild(const QString& program, const QStringList& arguments)
{
    CChildFigures figures;
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    QByteArray output;
    while (child.waitForReadyRead(900000)) {
        output += child.readAllStandardOutput();
        if (!figures.visibleMs && output.contains("visible\n"))
            figures.visibleMs = clock.nsecsElapsed() / 1e6;
        if (child.state() == QProcess::NotRunning)
            break;
    }
    child.waitForFinished(900000);
    output += child.readAllStandardOutput();
    const QList<QByteArray> lines = output.trimmed().split('\n');
    figures.residentKb = lines.isEmpty() ? 0 : lines.last().trimmed().toLong();
    return figures;
}

template <typename Figure> Figure Median(std::vector<Figure> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

void Memory()
{
    const QString child = QCoreApplication::applicationDirPath() + "/bench_ProgramChild";
    const QString anchorPath = QCoreApplication::applicationDirPath() + "/bench_MinimalWindow";
    // One launch's start-up wanders by a third from the next one's, the minimal window's as much as the program's:
    // each is started three times, in turn, and the medians are compared.
    constexpr int kLaunches = 3;
    std::vector<double> anchorMs, startMs;
    std::vector<long> anchorKb, startKb;
    for (int launch = 0; launch < kLaunches; ++launch) {
        const CChildFigures anchor = RunChild(anchorPath, {});
        const CTempDir folder;
        CBenchProgram::PrepareFolder(folder, {});
        const CChildFigures start = RunChild(child, {"startup-program", QString::fromStdString(folder.Path())});
        anchorMs.push_back(anchor.visibleMs);
        startMs.push_back(start.visibleMs);
        anchorKb.push_back(anchor.residentKb);
        startKb.push_back(start.residentKb);
    }
    const CChildFigures anchor{Median(anchorMs), Median(anchorKb)};
    const CChildFigures start{Median(startMs), Median(startKb)};
    std::printf("start-up (median of %d launches each): program visible after %.0f ms, minimal window after %.0f ms, "
                "ratio %.2f (goal < 2)\n",
                kLaunches, start.visibleMs, anchor.visibleMs,
                anchor.visibleMs ? start.visibleMs / anchor.visibleMs : 0.0);
    std::printf("memory before the first article: program %ld kB, minimal window %ld kB, ratio %.2f (goal < 2)\n",
                start.residentKb, anchor.residentKb,
                anchor.residentKb ? double(start.residentKb) / anchor.residentKb : 0.0);
    // 30,000 securities, a new headline per symbol every second.
    QProcess site;
    site.start(TALLYVANE_SITE,
               {"--port", "0", "--seed", "11", "--securities", "30000", "--headline-seconds", "1", "--quiet"});
    QByteArray listening;
    while (!listening.contains('\n') && site.waitForReadyRead(60000))
        listening += site.readAllStandardOutput();
    const QRegularExpressionMatch host =
        QRegularExpression("listening on (127\\.0\\.0\\.1:[0-9]+)").match(QString::fromLatin1(listening));
    if (!host.hasMatch()) {
        std::fprintf(stderr, "the site did not start\n");
        return;
    }
    const long gathered = RunChild(child, {"memory-program", host.captured(1)}).residentKb;
    site.terminate();
    site.waitForFinished(10000);
    std::printf("memory with the directory gathered and the job running: program %ld kB, ratio %.2f (goal < 2.5)\n",
                gathered, anchor.residentKb ? double(gathered) / anchor.residentKb : 0.0);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    std::vector<std::string> modes(argv + 1, argv + argc);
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
