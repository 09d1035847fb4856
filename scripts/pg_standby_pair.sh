#!/usr/bin/env bash
# A throw-away PostgreSQL primary with a streaming standby on loopback, for the failover
# test and bench/failover.sh. Usage:
#   pg_standby_pair.sh start DIR PRIMARY_PORT STANDBY_PORT [sync]
#   pg_standby_pair.sh kill-primary DIR   # the primary's machine dies: SIGKILL to all its processes
#   pg_standby_pair.sh promote DIR        # what the failover manager does
#   pg_standby_pair.sh stop DIR
# Both servers trust loopback; role dba (password velmora-test) owns database velmora_test.
# With "sync" the primary waits for the standby's flush before it answers a commit.
set -euo pipefail
cmd=$1 dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
server_opts() { # port, data dir
    echo "-c listen_addresses=127.0.0.1 -c port=$1 -c unix_socket_directories=$2 -c max_connections=200"
}
case "$cmd" in
start)
    pport=$3 sport=$4 mode=${5:-async}
    mkdir -p "$dir"
    [ "$(id -u)" -ne 0 ] || chown postgres "$dir"
    as_pg "$bin/initdb" -N -D "$dir/primary" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
    {
        echo "wal_level = replica"
        echo "max_wal_senders = 5"
        echo "wal_sender_timeout = 5s"
    } | as_pg tee -a "$dir/primary/postgresql.conf" >/dev/null
    as_pg "$bin/pg_ctl" -D "$dir/primary" -l "$dir/primary.log" -w -o "$(server_opts "$pport" "$dir")" \
        start >/dev/null
    as_pg "$bin/psql" -h 127.0.0.1 -p "$pport" -U postgres -X -qtA \
        -c "CREATE ROLE dba LOGIN CREATEDB PASSWORD 'velmora-test'" -c "CREATE DATABASE velmora_test OWNER dba" \
        >/dev/null
    as_pg "$bin/pg_basebackup" -h 127.0.0.1 -p "$pport" -U postgres -D "$dir/standby" -R -X stream -c fast \
        -d "application_name=standby" >/dev/null
    {
        echo "wal_receiver_timeout = 5s"
        echo "wal_retrieve_retry_interval = 500ms"
    } | as_pg tee -a "$dir/standby/postgresql.conf" >/dev/null
    as_pg "$bin/pg_ctl" -D "$dir/standby" -l "$dir/standby.log" -w -o "$(server_opts "$sport" "$dir")" \
        start >/dev/null
    # Only now: a synchronous primary without its standby would wait at every commit above.
    if [ "$mode" = sync ]; then
        as_pg "$bin/psql" -h 127.0.0.1 -p "$pport" -U postgres -X -qtA \
            -c "ALTER SYSTEM SET synchronous_standby_names = 'standby'" -c "SELECT pg_reload_conf()" >/dev/null
    fi
    # Streaming (and, with sync, counted as the synchronous standby) before the caller writes.
    for _ in $(seq 1 100); do
        state=$(as_pg "$bin/psql" -h 127.0.0.1 -p "$pport" -U postgres -X -qtA \
            -c "SELECT sync_state FROM pg_stat_replication WHERE application_name = 'standby'")
        case "$mode:$state" in sync:sync | async:?*) exit 0 ;; esac
        sleep 0.1
    done
    echo "the standby did not start streaming" >&2
    exit 1
    ;;
kill-primary)
    pid=$(head -n1 "$dir/primary/postmaster.pid")
    # The postmaster and its server processes at once, as when the machine loses power.
    kill -KILL "$pid" $(pgrep -P "$pid") 2>/dev/null || true
    ;;
promote)
    as_pg "$bin/pg_ctl" -D "$dir/standby" -w promote >/dev/null
    ;;
stop)
    for d in primary standby; do
        [ ! -f "$dir/$d/postmaster.pid" ] || as_pg "$bin/pg_ctl" -D "$dir/$d" -m immediate stop >/dev/null 2>&1 || true
    done
    ;;
*)
    echo "usage: $0 start|kill-primary|promote|stop DIR ..." >&2
    exit 2
    ;;
esac
