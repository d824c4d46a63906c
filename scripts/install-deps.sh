#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and the tests need, only those missing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-webengine-dev qt6-tools-dev qt6-tools-dev-tools libgl-dev
    qt6-qpa-plugins libqt6multimedia6
    unixodbc unixodbc-dev libsqliteodbc
    libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth imagemagick
    libxml2-dev libfontconfig-dev zlib1g-dev ca-certificates openssl libssl-dev libpcre2-dev libgcrypt20-dev
    clang libclang-rt-14-dev clang-format sqlite3 libsqlite3-dev wrk
    dbus notification-daemon trayer openbox x11-utils xdg-utils
    postgresql odbc-postgresql
    desktop-file-utils appstream mmdebstrap dpkg-dev librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
