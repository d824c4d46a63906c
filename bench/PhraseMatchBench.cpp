// What a notification phrase costs on one headline. A pattern that backtracks without end must give up within
// its match limit in about what one idle step may take (the goal: under 10 ms on a 10,000-character headline),
// measured beside the real floor of the same run: an ordinary pattern reading the whole headline once.

#include <benchmark/benchmark.h>

#include <string>

#include "core/headlines/PhraseMatcher.h"

namespace {
const std::string kLong = std::string(10000, 'a') + "!";
const std::string kHeadline = "Keystone Networks and Hawthorne and Dunmore Announce $720 Million Merger";

void Run(benchmark::State& state, const std::string& phrase, CPhraseOptions options, const std::string& headline,
         EPhraseMatch expected)
{
    CPhraseMatcher matcher;
    if (!matcher.Compile(phrase, options)) {
        state.SkipWithError("does not compile");
        return;
    }
    for (auto _ : state) {
        EPhraseMatch result = matcher.Match(headline);
        benchmark::DoNotOptimize(result);
        if (result != expected) {
            state.SkipWithError("unexpected result");
            return;
        }
    }
}

void PlainPhrase(benchmark::State& state)
{
    Run(state, "merger", {}, kHeadline, EPhraseMatch::Yes);
}
void WholeWordPhrase(benchmark::State& state)
{
    Run(state, "merger", {false, true, false}, kHeadline, EPhraseMatch::Yes);
}
void RegexPhrase(benchmark::State& state)
{
    Run(state, "\\b(merger|acquisition)s?\\b", {false, false, true}, kHeadline, EPhraseMatch::Yes);
}
// The floor: a pattern that reads all 10,000 characters and does not match.
void RegexReadingALongHeadline(benchmark::State& state)
{
    Run(state, "b$", {false, false, true}, kLong, EPhraseMatch::No);
}
void CatastrophicPatternGivesUp(benchmark::State& state)
{
    Run(state, "(a+)+$", {false, false, true}, kLong, EPhraseMatch::GaveUp);
}
} // namespace

BENCHMARK(PlainPhrase);
BENCHMARK(WholeWordPhrase);
BENCHMARK(RegexPhrase);
BENCHMARK(RegexReadingALongHeadline)->Unit(benchmark::kMicrosecond);
BENCHMARK(CatastrophicPatternGivesUp)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
