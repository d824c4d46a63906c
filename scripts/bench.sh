#!/usr/bin/env bash
# Runs every benchmark of a build (use a Release build for figures worth quoting).
set -euo pipefail
build=${1:-build}
for bench in "$build"/bench/bench_*; do
    echo "== $(basename "$bench")"
    QT_QPA_PLATFORM=offscreen "$bench"
done
