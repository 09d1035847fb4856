#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server on loopback for the tests. Usage:
# pg_test_server.sh start|stop DIR PORT
# The server speaks TLS only over TCP ("hostssl"), with a certificate for 127.0.0.1 made
# here by openssl: DIR/root.crt signed it (VELMORA_TEST_PG_SSL_ROOT), DIR/other-root.crt
# did not (a root that must be refused).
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
    if [ ! -f "$dir/server.crt" ]; then
        as_pg sh -c "cd '$dir' &&
            openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=velmora-test-root \
                -keyout root.key -out root.crt 2>/dev/null &&
            openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=velmora-other-root \
                -keyout other-root.key -out other-root.crt 2>/dev/null &&
            openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr 2>/dev/null &&
            printf 'subjectAltName=IP:127.0.0.1\n' > server.ext &&
            openssl x509 -req -in server.csr -CA root.crt -CAkey root.key -CAcreateserial -days 3650 \
                -extfile server.ext -out server.crt 2>/dev/null &&
            chmod 600 server.key root.key other-root.key && chmod 644 root.crt other-root.crt"
        printf 'local all all trust\nhostssl all all 127.0.0.1/32 trust\nhostssl all all ::1/128 trust\n' |
            as_pg tee "$dir/pg_hba.conf" >/dev/null
    fi
    as_pg "$bin/pg_ctl" -D "$dir" -l "$dir/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off -c max_connections=200 -c ssl=on" start >/dev/null
    as_pg "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -qtA -c \
        "DO \$\$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname='dba') THEN CREATE ROLE dba LOGIN CREATEDB PASSWORD 'velmora-test'; END IF; END\$\$;" >/dev/null
    as_pg "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -qtA -c "SELECT 1 FROM pg_database WHERE datname='velmora_test'" | grep -q 1 ||
        as_pg "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -qtA -c "CREATE DATABASE velmora_test OWNER dba" >/dev/null
    ;;
stop)
    as_pg "$bin/pg_ctl" -D "$dir" -m fast stop >/dev/null || true
    ;;
esac
