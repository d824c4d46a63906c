#!/bin/sh
# A throw-away PostgreSQL 15 cluster on a free loopback port for the tests.
#   pg-cluster.sh start STATE MAKEDB SCHEMA   starts one, makes the template database "tallyvane_template"
#                                             from SCHEMA with MAKEDB, and writes "PORT FOLDER" to STATE
#   pg-cluster.sh stop STATE                  stops it and removes its folder
# PostgreSQL refuses to run as root, so the server runs as the postgres user in a folder that user owns.
set -eu
bin=/usr/lib/postgresql/15/bin
as_postgres() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$1" in
start)
    state=$2 makedb=$3 schema=$4
    dir=$(mktemp -d /tmp/tallyvane-pg-XXXXXX)
    [ "$(id -u)" = 0 ] && chown postgres "$dir"
    as_postgres "$bin/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
    tries=0
    while :; do
        # A port that another server took between the choice and the start makes the start fail: choose again.
        port=$(( 20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000 ))
        if as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
            -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null; then
            break
        fi
        tries=$((tries + 1))
        [ $tries -lt 5 ] || { cat "$dir/server.log" >&2; exit 1; }
    done
    as_postgres "$bin/psql" -q -h 127.0.0.1 -p "$port" -U postgres -d postgres -c "CREATE DATABASE tallyvane_template"
    "$makedb" --connection "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=$port;Database=tallyvane_template;UID=postgres;" "$schema"
    echo "$port $dir" >"$state"
    ;;
stop)
    state=$2
    [ -f "$state" ] || exit 0
    read -r port dir <"$state"
    as_postgres "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir" "$state"
    ;;
*)
    echo "usage: $0 start STATE MAKEDB SCHEMA | stop STATE" >&2
    exit 2
    ;;
esac
