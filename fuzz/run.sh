#!/bin/sh
# Builds the fuzz targets with clang in BUILD_DIR and runs each for SECONDS, seeded with the test fixtures of its
# kind and the site's pages committed in fuzz/corpus.
# Any crash, leak, sanitizer report or hang fails the run; the input that did it is kept in BUILD_DIR.
# usage: fuzz/run.sh BUILD_DIR SECONDS
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=${2:-60}
clangxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clangxx" ]; then
    echo "fuzz: clang++ is missing (scripts/install-deps.sh installs clang and libclang-rt-14-dev)" >&2
    exit 1
fi
mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" >/dev/null
# The directory target saves to a real database, made here from the schema.
rm -f "$build/news.dat"
sqlite3 "$build/news.dat" <"$here/../db/schema.sql"
export TALLYVANE_FUZZ_DB="$build/news.dat"
status=0
fixtures="$here/../tests/fixtures"
for target in quote_page feed directory; do
    case $target in
    quote_page) seeds=quotes ;;
    feed) seeds=feeds ;;
    directory) seeds=directory ;;
    esac
    work="$build/corpus-$target"
    rm -rf "$work"
    mkdir -p "$work" "$build/artifacts"
    cp "$here/corpus/$target"/* "$fixtures/$seeds"/* "$work"/
    echo "fuzz_$target: $seconds s"
    if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "$build/fuzz_$target" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "$work" >"$build/fuzz_$target.log" 2>&1; then
        tail -n 40 "$build/fuzz_$target.log"
        status=1
    else
        grep -E "stat::number_of_executed_units|Done" "$build/fuzz_$target.log" | tail -n 2 || true
    fi
done
exit $status
