#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server on loopback for the tests and prints the
# environment the tests read. Usage: pg_test_server.sh start|stop DIR PORT
set -euo pipefail
cmd=$1 dir=$2 port=${3:-55432}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
case "$cmd" in
start)
    if [ ! -f "$dir/PG_VERSION" ]; then
        mkdir -p "$dir"
        [ "$(id -u)" -ne 0 ] || chown postgres "$dir"
        as_pg "$bin/initdb" -D "$dir" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
    fi
    as_pg "$bin/pg_ctl" -D "$dir" -l "$dir/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off -c max_connections=200" start >/dev/null
    as_pg "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -qtA -c \
        "DO \$\$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname='dba') THEN CREATE ROLE dba LOGIN CREATEDB PASSWORD 'velmora-test'; END IF; END\$\$;" >/dev/null
    as_pg "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -qtA -c "SELECT 1 FROM pg_database WHERE datname='velmora_test'" | grep -q 1 ||
        as_pg "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -qtA -c "CREATE DATABASE velmora_test OWNER dba" >/dev/null
    ;;
stop)
    as_pg "$bin/pg_ctl" -D "$dir" -m fast stop >/dev/null || true
    ;;
esac
