#!/bin/sh
# A throw-away PostgreSQL 15 cluster on a free loopback port for the tests.
#   pg-cluster.sh start STATE MAKEDB SCHEMA   starts one, makes the template database "tallyvane_template"
#                                             from SCHEMA with MAKEDB, and writes "PORT FOLDER" to STATE
#   pg-cluster.sh halt STATE                  stops its server and keeps the cluster, as a server restart does
#   pg-cluster.sh resume STATE                starts the halted server again on its port
#   pg-cluster.sh stop STATE                  stops it and removes its folder
# PostgreSQL refuses to run as root, so the server runs as the postgres user in a folder that user owns.
set -eu
bin=/usr/lib/postgresql/15/bin
as_postgres() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
serve() { # PORT FOLDER
    as_postgres "$bin/pg_ctl" -D "$2/data" -l "$2/server.log" -w -t 30 \
        -o "-p $1 -k $2 -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
}

case "$1" in
start)
    state=$2 makedb=$3 schema=$4
    dir=$(mktemp -d /tmp/tallyvane-pg-XXXXXX)
    # A step that fails after the server started leaves no server behind.
    trap 'as_postgres "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1; rm -rf "$dir"' EXIT
    [ "$(id -u)" = 0 ] && chown postgres "$dir"
    as_postgres "$bin/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
    tries=0
    while :; do
        # A port that another server took between the choice and the start makes the start fail: choose again.
        port=$(( 20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000 ))
        if serve "$port" "$dir"; then
            break
        fi
        tries=$((tries + 1))
        [ $tries -lt 5 ] || { cat "$dir/server.log" >&2; exit 1; }
    done
    as_postgres "$bin/psql" -q -h 127.0.0.1 -p "$port" -U postgres -d postgres -c "CREATE DATABASE tallyvane_template"
    "$makedb" --connection "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=$port;Database=tallyvane_template;UID=postgres;" "$schema"
    echo "$port $dir" >"$state"
    trap - EXIT
    ;;
halt)
    read -r port dir <"$2"
    as_postgres "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null
    ;;
resume)
    read -r port dir <"$2"
    serve "$port" "$dir"
    ;;
stop)
    state=$2
    [ -f "$state" ] || exit 0
    read -r port dir <"$state"
    as_postgres "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir" "$state"
    ;;
*)
    echo "usage: $0 start STATE MAKEDB SCHEMA | halt STATE | resume STATE | stop STATE" >&2
    exit 2
    ;;
esac
