// The main headline list in a shown window: 20,000 headlines appended to a list full at its bound of 5,000 rows,
// where each one makes the oldest leave, beside the same appends to a list of 5,000 rows below its bound in the same
// run (the floor: the rows only come in). Goal: at the bound under 1.25 times the floor. The rows come ten at a time
// with the window's events handled between, as pages of headlines reach the list.
// Run under a display for figures worth quoting:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/bench_HeadlineListBench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "gui/views/RowListViewEx.h"

namespace {
constexpr int kBound = 5000;
constexpr int kAppended = 20000;
constexpr int kPage = 10;

std::vector<CListColumn> Columns()
{
    std::vector<CListColumn> columns{{"SYMBOL", Qt::AlignHCenter, 60},
                                     {"EST", Qt::AlignHCenter, 90},
                                     {"NEWS", Qt::AlignLeft, 670},
                                     {"SOURCE", Qt::AlignLeft, 200}};
    columns.resize(8);
    return columns;
}

void Append(CHeadlineListModel& model, int n)
{
    const std::string number = std::to_string(n);
    model.AppendRow(CListRow{"S" + std::to_string(n % 3850), "9:3" + std::to_string(n % 10) + "AM",
                             "Company " + number + " reports quarterly results ahead of estimates, shares rise",
                             "Reuters", n % 7, "http://127.0.0.1:8642/news/" + number + ".html"});
}

void ShowAndSettle(CRowListViewEx& view)
{
    view.resize(1400, 800);
    view.show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 300) {
        QApplication::processEvents();
    }
}

// Appends kAppended rows to a list that holds kBound rows at the start, with room for `bound` rows (0: no bound).
void AppendToAList(benchmark::State& state, int bound)
{
    CRowListViewEx view(Columns());
    ShowAndSettle(view);
    CHeadlineListModel& model = view.Model();
    for (auto _ : state) {
        state.PauseTiming();
        model.DeleteAll();
        model.SetMaxRows(bound);
        for (int n = 0; n < kBound; ++n) {
            Append(model, n);
        }
        QApplication::processEvents();
        state.ResumeTiming();
        for (int n = kBound; n < kBound + kAppended; ++n) {
            Append(model, n);
            if (n % kPage == 0) {
                QApplication::processEvents();
            }
        }
        QApplication::processEvents();
    }
    if (model.RowCount() != (bound == 0 ? kBound + kAppended : bound)) {
        state.SkipWithError("the list does not hold the rows expected");
    }
    state.SetItemsProcessed(state.iterations() * kAppended);
}

void AppendAtTheBound(benchmark::State& state)
{
    AppendToAList(state, kBound);
}

void AppendBelowTheBound(benchmark::State& state)
{
    AppendToAList(state, 0);
}
} // namespace

BENCHMARK(AppendBelowTheBound)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendAtTheBound)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
