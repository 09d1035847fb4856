#!/bin/sh
# Run by scripts/package.sh --check inside a clean Debian 12 root. /tmp/older and
# /tmp/current hold the packages of the release before the newest migration and of this
# one. apt reaches Debian's mirror; the hub runs in a network namespace of its own, since
# its device ports are the real ones.
set -eu

step() { printf '\n=== %s\n' "$*"; }
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

export DEBIAN_FRONTEND=noninteractive
ini=/etc/velmora/hub.ini
db=/var/lib/velmora-hub/velmora.sqlite
as_hub() { runuser -u velmora-hub -- "$@"; }
admin() { as_hub velmora-admin --config "$ini" "$@"; }

# The hub as its unit starts it: the unit's own command line, user and directory.
hub_pid=""
start_hub() {
    unit=/lib/systemd/system/velmora-hub.service
    cmd=$(sed -n 's/^ExecStart=//p' "$unit")
    user=$(sed -n 's/^User=//p' "$unit")
    dir=$(sed -n 's/^WorkingDirectory=//p' "$unit")
    echo "ExecStart=$cmd (User=$user, WorkingDirectory=$dir)"
    : >/tmp/hub.log
    # setpriv execs the hub itself (runuser would stay between), so the signals reach it.
    (cd "$dir" && exec setpriv --reuid="$user" --regid="$user" --init-groups -- $cmd) 2>/tmp/hub.log &
    hub_pid=$!
    i=0
    until grep -q "listening: pda=5201" /tmp/hub.log; do
        i=$((i + 1))
        [ $i -lt 300 ] && kill -0 "$hub_pid" 2>/dev/null || {
            cat /tmp/hub.log
            fail "velmora-hub did not start"
        }
        sleep 0.1
    done
    cat /tmp/hub.log
}
stop_hub() {
    kill -TERM "$hub_pid"
    wait "$hub_pid" || fail "velmora-hub ended with status $?"
    tail -n 2 /tmp/hub.log
}
pda_login() {
    reply=$(velmora-devsim --role pda --send 'OUTPS0001|0^1234')
    echo "$reply"
    echo "$reply" | grep -q '^< OUTS0001^OK|' || fail "no PDA login"
}
counts() {
    sqlite3 "$db" 'SELECT (SELECT COUNT(*) FROM goods), (SELECT COUNT(*) FROM member),
                          (SELECT COUNT(*) FROM officeman), (SELECT COUNT(*) FROM "TLogin_Log"),
                          (SELECT MAX(version) FROM schema_version)'
}

# The hub started as its unit would, a PDA login, the hub stopped: offline.
if [ "${1:-}" = hub-session ]; then
    ip link set lo up
    start_hub
    pda_login
    stop_hub
    exit 0
fi
hub_session() { unshare -n sh "$0" hub-session; }

step "install $(ls /tmp/older | tr '\n' ' ')"
apt-get update -qq
apt-get install -y -qq --no-install-recommends /tmp/older/velmora_*.deb /tmp/older/velmora-hub_*.deb >/tmp/apt.log ||
    { tail -30 /tmp/apt.log; fail "apt-get install"; }
grep -c '^Setting up' /tmp/apt.log | sed 's/^/packages set up: /'
dpkg-query -W velmora velmora-hub
getent passwd velmora-hub
stat -c '%n %U:%G %a' /etc/velmora /var/lib/velmora-hub
[ "$(stat -c '%U:%G %a' /etc/velmora)" = "root:velmora-hub 750" ] || fail "/etc/velmora owner or mode"
# Enabled (the link systemd follows at boot), not started, and waiting for its settings.
ls -l /etc/systemd/system/multi-user.target.wants/velmora-hub.service
grep '^ConditionPathExists=' /lib/systemd/system/velmora-hub.service
[ ! -e "$ini" ] || fail "settings before configuration"
ls /usr/share/applications/org.velmora.Velmora.desktop /usr/share/man/ko/man8/velmora-hub.8.gz

step "configure, init, shop, demo"
velmora-admin --config "$ini" configure --driver QSQLITE --path "$db" --mode S
chgrp velmora-hub "$ini"
chmod 640 "$ini"
admin init
admin shop --name "Velmora 물류센터" --tel "031-777-0100"
admin demo | tail -n 3

step "velmora-hub, a PDA logs in"
hub_session
before=$(counts)
echo "goods|partners|staff|logins|schema: $before"

step "upgrade to $(ls /tmp/current | tr '\n' ' ')"
apt-get install -y -qq --no-install-recommends /tmp/current/velmora_*.deb /tmp/current/velmora-hub_*.deb >/tmp/apt.log ||
    { tail -30 /tmp/apt.log; fail "apt-get upgrade"; }
dpkg-query -W velmora velmora-hub
[ -f "$ini" ] && [ "$(stat -c '%U:%G %a' "$ini")" = "root:velmora-hub 640" ] || fail "settings lost in the upgrade"
admin init
after=$(counts)
echo "goods|partners|staff|logins|schema: $after"
# The same rows; the PDA's login rows stay; the schema one version up.
[ "${before%|*}" = "${after%|*}" ] || fail "rows changed in the upgrade"
[ "${after##*|}" -eq $((${before##*|} + 1)) ] || fail "the newest migration did not run"
hub_session

step "purge"
apt-get purge -y -qq velmora velmora-hub >/tmp/apt.log || { tail -30 /tmp/apt.log; fail "apt-get purge"; }
if dpkg-query -W velmora velmora-hub 2>/dev/null; then fail "still installed"; fi
left=$(find / -xdev -path /proc -prune -o -path /tmp -prune -o -path /var/lib/velmora-hub -prune -o \
    -name '*velmora*' -print)
[ -z "$left" ] || fail "left behind: $left"
echo "nothing left outside the administrator's data:"
ls -la /var/lib/velmora-hub
getent passwd velmora-hub | sed 's/^/system user kept (owns the data above): /'
