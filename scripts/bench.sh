#!/usr/bin/env bash
# Runs every benchmark of a build (use a Release build for figures worth quoting). The whole-program
# benchmark runs under Xvfb, as the program would on a desktop, when xvfb-run is there.
set -euo pipefail
build=${1:-build}
for bench in "$build"/bench/bench_*; do
    name=$(basename "$bench")
    # The two sides of the start-up and memory measurements: bench_ProgramBench starts them.
    case $name in bench_MinimalWindow | bench_ProgramChild) continue ;; esac
    echo "== $name"
    if [ "$name" = bench_ProgramBench ] && command -v xvfb-run >/dev/null; then
        QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" "$bench"
    else
        QT_QPA_PLATFORM=offscreen "$bench"
    fi
done
