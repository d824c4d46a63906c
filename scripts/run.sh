#!/usr/bin/env bash
# Starts the finance site on 127.0.0.1 and the program against it; the site stops when the program ends.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/$build/src"
site="$top/$build/tools/site/tallyvane-site"
port=${TALLYVANE_SITE_PORT:-8642}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Tallyvane is a desktop program and there is no display here."
    echo "Run it under a virtual display instead:  xvfb-run -a make run"
    exit 1
fi

"$site" --port "$port" --quiet &
site_pid=$!
trap 'kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done
echo "Finance site on http://127.0.0.1:$port/ (stops when Tallyvane ends)."
echo "Working folder: $bin (news.dat, Log.txt and the sounds live there)."

# Log.txt, news.dat and the sounds belong beside the program, so it runs from there.
cd "$bin"
status=0
./tallyvane || status=$?
exit $status
