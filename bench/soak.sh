#!/usr/bin/env bash
# A centre's worst day: the hub on PostgreSQL with 20 PDAs ordering, partners ordering from the
# app, 10 picking phones picking, the picking system connected and a second workstation sending
# orders to picking, completing PDA orders and recording collections, while PostgreSQL is
# restarted (once cleanly, once in immediate mode, as after a crash), the hub's database
# connections are killed and the hub itself is killed with SIGKILL and started again, as systemd
# would. Prints figures and checks the data; exits non-zero when a check fails.
#
#   bench/soak.sh [--duration S | --long] [--failover] [--build DIR]
#
# Default 120 s; --long runs 600 s. --failover (bench/failover.sh) runs on a primary with a
# synchronous standby instead: halfway the primary's processes are killed with SIGKILL and the
# standby promoted (pg_ctl promote standing in for the failover manager); the hub must answer
# OK again within 10 s, and the checks run on the new primary.
#
# Runs in its own network namespace (the device ports are fixed) with a throw-away PostgreSQL
# server on port 55444 (VELMORA_SOAK_PG_PORT) under /tmp/velmora-soak (VELMORA_SOAK_WORK).
# The hub is `VELMORA_SOAK_HUB --config FILE` on Qt's offscreen platform; default
# BUILD/velmora_dbt, which serves the devices in server mode (with --failover BUILD/velmora-hub).
set -euo pipefail
duration=
failover=0
build=build
while [ $# -gt 0 ]; do
    case $1 in
    --duration) duration=$2; shift 2 ;;
    --long) duration=600; shift ;;
    --failover) failover=1; shift ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--duration S | --long] [--failover] [--build DIR]" >&2; exit 2 ;;
    esac
done
[ -n "$duration" ] || duration=$([ "$failover" = 1 ] && echo 60 || echo 120)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case "$build" in /*) ;; *) build=$root/$build ;; esac

if [ -z "${VELMORA_SOAK_NETNS:-}" ]; then
    exec unshare -n env VELMORA_SOAK_NETNS=1 sh -c 'ip link set lo up && exec "$0" "$@"' \
        "$0" --duration "$duration" --build "$build" $([ "$failover" = 0 ] || echo --failover)
fi

port=${VELMORA_SOAK_PG_PORT:-55444}
standby_port=$((port + 1)) # --failover
dbport=$port               # where the data is: the standby's after the failover
work=${VELMORA_SOAK_WORK:-/tmp/velmora-soak}
hub_cmd=${VELMORA_SOAK_HUB:-$build/$([ "$failover" = 1 ] && echo velmora-hub || echo velmora_dbt)}
pgdir=$work/pg
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
psql_su() { as_pg "$pgbin/psql" -h 127.0.0.1 -p "$dbport" -U postgres -X -qtA "$@"; }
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
    if [ "$failover" = 1 ]; then
        scripts/pg_standby_pair.sh stop "$pgdir" || true
    else
        scripts/pg_test_server.sh stop "$pgdir" "$port" || true
    fi
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work"
ini=$work/wexa_cver.ini
if [ "$failover" = 1 ]; then
    [ "$(id -u)" -ne 0 ] || chmod a+x "$work"
    scripts/pg_standby_pair.sh start "$pgdir" "$port" "$standby_port" sync
    servers=127.0.0.1,127.0.0.1 ports=$port,$standby_port
else
    scripts/pg_test_server.sh start "$pgdir" "$port"
    servers=127.0.0.1 ports=$port
fi
psql_su -d postgres -c 'CREATE DATABASE velmora_soak OWNER dba'
printf '[SERVER_IP]\nIP=%s\n[Type]\nS_C=S\n[DATABASE]\nDriver=QPSQL\nName=velmora_soak\nUser=dba\nPassword=velmora-test\nPort=%s\n' \
    "$servers" "$ports" >"$ini"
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

as_pg "$pgbin/psql" -h 127.0.0.1 -p "$dbport" -U postgres -X -q -d velmora_soak -v phase=start \
    -f bench/soak_checks.sql

echo "== 허브: $hub_cmd (PostgreSQL $servers:$ports, 품목 2000, 거래처 200)"
start_hub() {
    QT_QPA_PLATFORM=offscreen $hub_cmd --config "$ini" >>"$work/hub.log" 2>&1 &
    hub=$!
}
start_hub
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
restart_pg() { # event name, shutdown mode
    local t0 t1
    t0=$(now_ms)
    as_pg "$pgbin/pg_ctl" -D "$pgdir" -l "$pgdir/server.log" -m "$2" -w restart >/dev/null
    t1=$(now_ms)
    printf '%s\t%s\t%s\n' "$1" "$t0" "$t1" >>"$work/events.tsv"
}
if [ "$failover" = 1 ]; then
    at $((duration / 2))
    t0=$(now_ms)
    scripts/pg_standby_pair.sh kill-primary "$pgdir"
    # A failover manager notices the dead primary before it promotes; here at once.
    scripts/pg_standby_pair.sh promote "$pgdir"
    dbport=$standby_port
    # The fourth column: the longest the hub may take to answer OK again (ms).
    printf 'primary_SIGKILL_승격\t%s\t%s\t10000\n' "$t0" "$(now_ms)" >>"$work/events.tsv"
else
    at $((duration / 5))
    restart_pg "PostgreSQL_재시작" fast
    at $((duration * 2 / 5))
    backends=$(hub_backends)
    t0=$(now_ms)
    killed=0
    [ -z "$backends" ] || killed=$(sql "SELECT COUNT(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity
        WHERE client_port IN ($backends)")
    printf 'hub_연결_끊기(%s개)\t%s\t%s\n' "$killed" "$t0" "$(now_ms)" >>"$work/events.tsv"
    at $((duration * 3 / 5))
    restart_pg "PostgreSQL_즉시_재시작" immediate
    at $((duration * 4 / 5))
    # As systemd restarts it (Restart=always): killed, and started again at once.
    t0=$(now_ms)
    kill -KILL "$hub"
    wait "$hub" 2>/dev/null || true
    start_hub
    printf 'hub_SIGKILL_재시작\t%s\t%s\n' "$t0" "$(now_ms)" >>"$work/events.tsv"
fi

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
checks=$(as_pg "$pgbin/psql" -h 127.0.0.1 -p "$dbport" -U postgres -X -q -d velmora_soak -v phase=end \
    -f bench/soak_checks.sql <"$work/expected.tsv")
echo "$checks"
grep -q '^CHECK .* FAIL' <<<"$checks" && status=1
[ "$(grep -c '^CHECK .* PASS' <<<"$checks")" -eq 7 ] || status=1
[ "$status" -eq 0 ] && echo "== 모든 검사 통과" || echo "== 검사 실패 (자료: $work)"
exit "$status"
