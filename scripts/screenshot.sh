#!/usr/bin/env bash
# Photographs the main window at work for the README (docs/main-window.png).
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
QT_QPA_PLATFORM=offscreen "$top/$build/tools/screenshot/tallyvane-screenshot" "$top/docs/main-window.png"
echo "wrote docs/main-window.png"
