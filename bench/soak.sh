#!/usr/bin/env bash
# A centre's worst day: the hub on PostgreSQL with 20 PDAs ordering, partners ordering from the
# app, 10 picking phones picking, the picking system connected and a second workstation sending
# orders to picking, completing PDA orders and recording collections, while PostgreSQL is
# restarted twice and the hub's connection is killed once. Prints figures and checks the data;
# exits non-zero when a check fails.
#
#   bench/soak.sh [--duration S] [--build DIR]
#
# Runs in its own network namespace (the device ports are fixed) with a throw-away PostgreSQL
# server on port 55444 (VELMORA_SOAK_PG_PORT) under /tmp/velmora-soak (VELMORA_SOAK_WORK).
# The hub is `VELMORA_SOAK_HUB --config FILE` on Qt's offscreen platform; default
# BUILD/velmora_dbt, which serves the devices in server mode.
set -euo pipefail
duration=600
build=build
while [ $# -gt 0 ]; do
    case $1 in
    --duration) duration=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--duration S] [--build DIR]" >&2; exit 2 ;;
    esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case "$build" in /*) ;; *) build=$root/$build ;; esac

if [ -z "${VELMORA_SOAK_NETNS:-}" ]; then
    exec unshare -n env VELMORA_SOAK_NETNS=1 sh -c 'ip link set lo up && exec "$0" "$@"' \
        "$0" --duration "$duration" --build "$build"
fi

port=${VELMORA_SOAK_PG_PORT:-55444}
work=${VELMORA_SOAK_WORK:-/tmp/velmora-soak}
hub_cmd=${VELMORA_SOAK_HUB:-$build/velmora_dbt}
pgdir=$work/pg
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
psql_su() { as_pg "$pgbin/psql" -h 127.0.0.1 -p "$port" -U postgres -X -qtA "$@"; }
sql() { psql_su -d velmora_soak -c "$1"; }
now_ms() { date +%s%3N; }
for b in velmora-admin velmora-devsim bench/soak_office; do
    [ -x "$build/$b" ] || { echo "missing $build/$b (cmake --build $build --target velmora_dbt ${b#bench/})" >&2; exit 2; }
done

pids=()
hub=
cleanup() {
    for p in "${pids[@]}" $hub; do kill -TERM "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    scripts/pg_test_server.sh stop "$pgdir" "$port" || true
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work"
scripts/pg_test_server.sh start "$pgdir" "$port"
psql_su -d postgres -c 'CREATE DATABASE velmora_soak OWNER dba'
ini=$work/wexa_cver.ini
printf '[SERVER_IP]\nIP=127.0.0.1\n[Type]\nS_C=S\n[DATABASE]\nDriver=QPSQL\nName=velmora_soak\nUser=dba\nPassword=velmora-test\nPort=%s\n' \
    "$port" >"$ini"
admin() { "$build/velmora-admin" --config "$ini" "$@"; }
admin init >/dev/null
admin shop --name "부하 시험 센터" --tel "031-000-0000" >/dev/null
admin demo --goods 2000 --partners 200 >"$work/demo.log"
staff_password=soak-picker-4321
admin staff add --name 피커 --password "$staff_password" --level 3 >/dev/null
staff_srl=$(sql "SELECT MAX(officeman_srl) FROM \"officeman\"")
partner_password=$(sed -n 's/^거래처 비밀번호: \([^ ]*\).*/\1/p' "$work/demo.log")
pda_partners=$(sql "SELECT string_agg(member_srl::text, ',') FROM (SELECT member_srl FROM \"member\"
    WHERE user_type = 2 AND user_allow = 'Y' ORDER BY member_srl LIMIT 8) p")
# Two of the app's partners also order by PDA: their phone lines join the PDA's open order.
app_partners=$(sql "SELECT string_agg(member_srl || ':' || user_tel, ',') FROM (SELECT member_srl, user_tel
    FROM \"member\" m WHERE user_type = 2 AND user_allow = 'Y' AND user_tel <> ''
      AND (SELECT COUNT(*) FROM \"member\" x WHERE x.user_tel = m.user_tel) = 1
    ORDER BY member_srl LIMIT 4 OFFSET 6) p")
goods=$(sql "SELECT string_agg(goods_srl::text, ',') FROM (SELECT g.goods_srl FROM \"goods\" g
    JOIN \"goods_price\" p ON p.goods_srl = g.goods_srl ORDER BY g.goods_srl LIMIT 24) x")
python3 bench/soak.py plan "$work" --goods "$goods" --pda-partners "$pda_partners" --app "$app_partners" \
    --app-password "$partner_password" --staff-password "$staff_password" --staff-srl "$staff_srl" \
    --staff-name 피커 --pause 100
apps=$(ls "$work"/app*.txt | wc -l)

as_pg "$pgbin/psql" -h 127.0.0.1 -p "$port" -U postgres -X -q -d velmora_soak -v phase=start \
    -f bench/soak_checks.sql

echo "== 허브: $hub_cmd (PostgreSQL 127.0.0.1:$port, 품목 2000, 거래처 200)"
QT_QPA_PLATFORM=offscreen $hub_cmd --config "$ini" >"$work/hub.log" 2>&1 &
hub=$!
for p in 5201 5301 5401 5501; do
    for _ in $(seq 1 150); do
        (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null && break
        sleep 0.2
    done
done

devsim() { "$build/velmora-devsim" --host 127.0.0.1 --timeout 30000 "$@"; }
echo "== ${duration}초: PDA 20대, 주문 앱 ${apps}곳, 피킹폰 10대, 피킹 시스템, 사무실 PC 1대"
start=$(now_ms)
devsim --role pda --script "$work/pda.txt" --load 20 --duration "$duration" --record "$work/pda.rec" \
    >"$work/pda.out" 2>&1 &
pids+=($!)
for ((n = 0; n < apps; n++)); do
    devsim --role app --script "$work/app$n.txt" --load 1 --duration "$duration" --record "$work/app$n.rec" \
        >"$work/app$n.out" 2>&1 &
    pids+=($!)
done
devsim --role phone --pick "$staff_password" --load 10 --duration "$duration" --record "$work/phones.rec" \
    >"$work/phones.out" 2>&1 &
pids+=($!)
devsim --role picking --send 'STL0001^x' --listen "$duration" >"$work/picking.out" 2>&1 &
picking=$!
"$build/bench/soak_office" --config "$ini" --duration "$duration" --record "$work/office.rec" \
    >"$work/office.out" 2>"$work/office.err" &
office=$!

# The hub's own backends: the server connections whose client is the hub process.
hub_backends() {
    ss -tnpH state established "( dport = :$port )" 2>/dev/null |
        awk -v pid="pid=$hub," 'index($0, pid) { n = split($3, a, ":"); print a[n] }' | paste -sd, -
}
: >"$work/events.tsv"
at() { # seconds into the run
    local wait_ms=$(($1 * 1000 - ($(now_ms) - start)))
    [ "$wait_ms" -le 0 ] || sleep "$(printf '%d.%03d' $((wait_ms / 1000)) $((wait_ms % 1000)))"
}
restart_pg() {
    local t0 t1
    t0=$(now_ms)
    as_pg "$pgbin/pg_ctl" -D "$pgdir" -l "$pgdir/server.log" -m fast -w restart >/dev/null
    t1=$(now_ms)
    printf '%s\t%s\t%s\n' "$1" "$t0" "$t1" >>"$work/events.tsv"
}
at $((duration / 4))
restart_pg "PostgreSQL_재시작1"
at $((duration / 2))
ports=$(hub_backends)
t0=$(now_ms)
killed=0
[ -z "$ports" ] || killed=$(sql "SELECT COUNT(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity
    WHERE client_port IN ($ports)")
printf 'hub_연결_끊기(%s개)\t%s\t%s\n' "$killed" "$t0" "$(now_ms)" >>"$work/events.tsv"
at $((duration * 3 / 4))
restart_pg "PostgreSQL_재시작2"

status=0
for p in "${pids[@]}" "$office"; do wait "$p" || true; done
end=$(now_ms)
kill -TERM "$picking" 2>/dev/null || true
wait "$picking" 2>/dev/null || true
pids=()
if kill -0 "$hub" 2>/dev/null; then
    # A device left without a reply: where the hub is now, for the report.
    if grep -q TIMEOUT "$work"/*.rec && command -v gdb >/dev/null; then
        gdb -p "$hub" -batch -ex 'thread apply all bt' >"$work/hub.stack" 2>&1 || true
        echo "  (장치가 응답을 받지 못함: 허브의 스택 $work/hub.stack)"
    fi
    kill -TERM "$hub"
    wait "$hub" || true
    hub=
else
    wait "$hub" && code=0 || code=$?
    hub=
    echo "CHECK hub_alive FAIL the hub ended during the run (exit $code); $work/hub.log"
    status=1
fi

echo "== 장치 (velmora-devsim)"
for f in pda app0 phones; do sed "s/^/  $f: /" "$work/$f.out" | tail -n 4; done
echo "  피킹 시스템: STS $(grep -c '^< STS' "$work/picking.out" || true)건 받음"
echo "== 사무실 PC (soak_office)"
cat "$work/office.out"
python3 bench/soak.py report "$work" --start "$start" --end "$end" || status=1

echo "== 검사"
checks=$(as_pg "$pgbin/psql" -h 127.0.0.1 -p "$port" -U postgres -X -q -d velmora_soak -v phase=end \
    -f bench/soak_checks.sql <"$work/expected.tsv")
echo "$checks"
grep -q '^CHECK .* FAIL' <<<"$checks" && status=1
[ "$(grep -c '^CHECK .* PASS' <<<"$checks")" -eq 7 ] || status=1
[ "$status" -eq 0 ] && echo "== 모든 검사 통과" || echo "== 검사 실패 (자료: $work)"
exit "$status"
