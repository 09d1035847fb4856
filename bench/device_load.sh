#!/usr/bin/env bash
# Load figures of the device hub: 20 PDAs, each logging in, searching a barcode and sending a
# 20-line order, against velmora_dbt on 50,000 goods and 5,000 partners.
#   bench/device_load.sh QSQLITE|QPSQL [BUILD_DIR]
# QPSQL uses the server named by VELMORA_TEST_PG_* (as the tests do).
set -euo pipefail
driver=${1:-QSQLITE}
build=${2:-build-run}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
work=/tmp/velmora-load-$driver
mkdir -p "$work"
ini=$work/wexa_cver.ini
if [ "$driver" = QPSQL ]; then
    export PGPASSWORD=${VELMORA_TEST_PG_PASSWORD:?}
    pg=(psql -h "${VELMORA_TEST_PG_HOST:-127.0.0.1}" -p "${VELMORA_TEST_PG_PORT:-5432}" -U "${VELMORA_TEST_PG_USER:-dba}")
    printf '[SERVER_IP]\nIP=%s\n[Type]\nS_C=S\n[DATABASE]\nDriver=QPSQL\nName=velmora_load\nUser=%s\nPassword=%s\nPort=%s\n' \
        "${VELMORA_TEST_PG_HOST:-127.0.0.1}" "${VELMORA_TEST_PG_USER:-dba}" "$PGPASSWORD" "${VELMORA_TEST_PG_PORT:-5432}" >"$ini"
    if ! "${pg[@]}" -d velmora_load -qtAc 'SELECT 1' >/dev/null 2>&1; then
        "${pg[@]}" -d "${VELMORA_TEST_PG_DB:-velmora_test}" -qc 'CREATE DATABASE velmora_load'
        fresh=1
    fi
    sql() { "${pg[@]}" -d velmora_load -qtAc "$1"; }
else
    printf '[Type]\nS_C=S\n[DATABASE]\nDriver=QSQLITE\nPath=%s/load.sqlite\n' "$work" >"$ini"
    [ -f "$work/load.sqlite" ] || fresh=1
    sql() { sqlite3 "$work/load.sqlite" "$1"; }
fi
if [ -n "${fresh:-}" ]; then
    "$build/velmora-admin" --config "$ini" init
    "$build/velmora-admin" --config "$ini" shop --name "부하 시험" --tel "031-000-0000"
    time "$build/velmora-admin" --config "$ini" demo --goods 50000 --partners 5000
fi
partner=$(sql "SELECT member_srl FROM \"member\" WHERE user_type = 2 ORDER BY member_srl LIMIT 1")
barcode=$(sql "SELECT ea_barcode FROM \"goods\" ORDER BY goods_srl DESC LIMIT 1")
script=$work/pda.txt
{
    echo 'OUTPS0001|0^123456'
    echo "OUTPS0007|1^$barcode|barcode"
    line="OUTPS0005|1|$partner|0|관리자"
    for i in $(seq 1 20); do
        g=$((i * 2400))
        line+="^$g|상품$i|x|개|x|$i|0|0|x|0|$i"
    done
    echo "$line"
} >"$script"
QT_QPA_PLATFORM=offscreen "$build/velmora_dbt" --config "$ini" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    (exec 3<>/dev/tcp/127.0.0.1/5201) 2>/dev/null && break
    sleep 0.2
done
echo "== $driver: 20 PDAs, login + barcode search + 20-line order, 20 s"
"$build/velmora-devsim" --host 127.0.0.1 --role pda --script "$script" --load 20 --duration 20
