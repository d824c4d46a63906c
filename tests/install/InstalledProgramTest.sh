#!/usr/bin/env bash
# Installs the build into a DESTDIR, validates the desktop entry and the metainfo, and starts the installed
# program offscreen in a home of its own: the database is copied to the data folder, the log goes to the
# state folder, and a second start shows the first copy's window and ends with status 0.
# Usage: InstalledProgramTest.sh BUILD_DIR
set -euo pipefail
build=$1
top=$(mktemp -d "${TMPDIR:-/tmp}/tallyvane-install-XXXXXX")
first=""
cleanup() {
    if [ -n "$first" ]; then
        kill "$first" 2>/dev/null || true
        wait "$first" 2>/dev/null || true
    fi
    rm -rf "$top"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for f in "$top"/first.err "$top"/second.err; do [ -f "$f" ] && sed "s|^|$(basename "$f"): |" "$f" >&2; done
    exit 1
}

root=$top/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
app=com.corbanek.Tallyvane
for f in usr/bin/tallyvane usr/bin/tallyvane-site usr/bin/tallyvane-makedb usr/share/tallyvane/news.dat \
         usr/share/tallyvane/Down.wav usr/share/tallyvane/Notify.wav usr/share/tallyvane/schema.sql \
         usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/$app.png usr/share/icons/hicolor/128x128/apps/$app.png \
         usr/share/icons/hicolor/scalable/apps/$app.svg usr/share/man/man1/tallyvane.1.gz \
         usr/share/man/man1/tallyvane-site.1.gz usr/share/man/man1/tallyvane-makedb.1.gz; do
    [ -f "$root/$f" ] || fail "not installed: $f"
done
# The libraries loaded when first needed, where the installed program looks for them.
to_libs=$(sed -n 's/^#define TALLYVANE_BIN_TO_LIBS "\(.*\)"$/\1/p' "$build/generated/core/Version.h")
for f in libtallyvane_transfer.so libtallyvane_web.so libtallyvane_sound.so; do
    [ -f "$root/usr/bin/$to_libs/$f" ] || fail "not installed beside the program's $to_libs: $f"
done
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >"$top/appstream.out" 2>&1 ||
    { cat "$top/appstream.out" >&2; fail "appstreamcli validate"; }

# A home of its own, every XDG place in it.
export HOME=$top/home XDG_CONFIG_HOME=$top/config XDG_DATA_HOME=$top/data XDG_STATE_HOME=$top/state \
    XDG_CACHE_HOME=$top/cache XDG_RUNTIME_DIR=$top/run QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Corbanek Tallyvane" "$top/work"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# No modal dialog at start: nobody is there to answer it.
printf '[StartUp]\nDbPathDlg=0\n\n[QuickStart]\nHide=1\n' >"$XDG_CONFIG_HOME/Corbanek Tallyvane/Tallyvane.conf"
program=$root/usr/bin/tallyvane
cd "$top/work"

version=$("$program" --version)
grep -qx "Database: $XDG_DATA_HOME/tallyvane/news.dat" <<<"$version" || fail "--version said: $version"
grep -qx "Log: $XDG_STATE_HOME/tallyvane/Log.txt" <<<"$version" || fail "--version said: $version"

"$program" >"$top/first.out" 2>"$top/first.err" &
first=$!
for _ in $(seq 200); do
    compgen -G "$XDG_RUNTIME_DIR/tallyvane-*.sock" >/dev/null && break
    kill -0 "$first" 2>/dev/null || fail "the first start ended"
    sleep 0.05
done
compgen -G "$XDG_RUNTIME_DIR/tallyvane-*.sock" >/dev/null || fail "the first start made no socket"

for _ in $(seq 200); do
    [ -f "$XDG_STATE_HOME/tallyvane/Log.txt" ] && break
    sleep 0.05
done
cmp -s "$root/usr/share/tallyvane/news.dat" "$XDG_DATA_HOME/tallyvane/news.dat" ||
    fail "the database was not copied to the data folder"
[ -f "$XDG_STATE_HOME/tallyvane/Log.txt" ] || fail "no Log.txt in the state folder"
[ ! -e "$top/work/Log.txt" ] || fail "Log.txt in the current folder"
[ ! -e "$root/usr/bin/news.dat" ] || fail "news.dat beside the installed program"

# Until the first copy's window is up, it answers that it has none; every such start still ends with 0.
for _ in $(seq 100); do
    status=0
    timeout 30 "$program" >"$top/second.out" 2>"$top/second.err" || status=$?
    [ "$status" -eq 0 ] || fail "the second start ended with status $status"
    grep -q "its window was brought forward" "$top/second.err" && break
    grep -q "it has no window yet" "$top/second.err" || fail "the second start did not hand over"
    sleep 0.1
done
grep -q "its window was brought forward" "$top/second.err" || fail "the first copy did not show its window"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
# A command-line action runs here and never hands over.
"$program" --version >"$top/third.out" 2>"$top/third.err" || fail "--version beside a running copy"
grep -q "^Tallyvane " "$top/third.out" && ! grep -q "already runs" "$top/third.err" || fail "--version handed over"
echo "installed program: places, validators and the second start are right"
