#!/usr/bin/env bash
# The run command: installs what is missing, builds the programs (Release, build-run/),
# prepares a demo database and a settings file on first use, and starts the office program.
#
#   VELMORA_DATA    demo database: a directory (holding demo.sqlite) or a *.sqlite file;
#                   default ${XDG_DATA_HOME:-~/.local/share}/velmora
#   VELMORA_CONFIG  settings file; default ${XDG_CONFIG_HOME:-~/.config}/velmora/wexa_cver.ini
#   Further arguments go to velmora_dbt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/deps.sh

build=build-run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(velmora_dbt velmora-admin velmora-devsim velmora-hub)
cmake --build "$build" -j "${VELMORA_JOBS:-$(nproc)}" --target "${targets[@]}"
admin=$root/$build/velmora-admin

data=${VELMORA_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/velmora}
case "$data" in
*.sqlite | *.db) db=$data ;;
*) db=$data/demo.sqlite ;;
esac
case "$db" in /*) ;; *) db=$PWD/$db ;; esac
config=${VELMORA_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}/velmora/wexa_cver.ini}
# The staff password key lives beside the settings file; the admin runs below use it too.
keyfile=$(dirname "$config")/velmora.key
take_key() { if [ -f "$keyfile" ]; then install -m 600 "$keyfile" "$1/velmora.key"; fi; }
keep_key() {
    if [ ! -f "$keyfile" ] && [ -f "$1/velmora.key" ]; then
        mkdir -p "$(dirname "$keyfile")" && install -m 600 "$1/velmora.key" "$keyfile"
    fi
}

# A value for the settings file, quoted so that commas and semicolons stay part of it.
ini_quote() {
    local v=${1//\\/\\\\}
    printf '"%s"' "${v//\"/\\\"}"
}

if [ ! -f "$db" ]; then
    echo "데모 데이터베이스를 만듭니다: $db"
    mkdir -p "$(dirname "$db")"
    # Built under another name and moved in place only when complete, so a failed run
    # never leaves a half-filled database that the next run would take for finished.
    part=$db.part
    rm -f "$part" "$part-wal" "$part-shm"
    work=$(mktemp -d)
    printf '[DATABASE]\nDriver=QSQLITE\nPath=%s\n' "$(ini_quote "$part")" >"$work/admin.ini"
    take_key "$work"
    status=0
    {
        "$admin" --config "$work/admin.ini" init &&
            "$admin" --config "$work/admin.ini" shop --name "Velmora 물류센터" --tel "031-777-0100" \
                --ceo "홍성민" --bizno "1248100998" --fax "031-777-0109" --zipcode "445390" \
                --address "경기 화성시 병점동 123-4" &&
            "$admin" --config "$work/admin.ini" demo
    } || status=$?
    [ "$status" -ne 0 ] || keep_key "$work"
    rm -rf "$work"
    if [ "$status" -ne 0 ] || [ -e "$part-wal" ]; then
        rm -f "$part" "$part-wal" "$part-shm"
        echo "데모 데이터베이스를 만들지 못했습니다." >&2
        exit 1
    fi
    mv "$part" "$db"
    rm -f "$part-shm"
else
    # A database made by an older version is brought up to the current schema.
    work=$(mktemp -d)
    printf '[DATABASE]\nDriver=QSQLITE\nPath=%s\n' "$(ini_quote "$db")" >"$work/admin.ini"
    take_key "$work"
    "$admin" --config "$work/admin.ini" init >/dev/null || { rm -rf "$work"; exit 1; }
    keep_key "$work"
    rm -rf "$work"
fi

if [ ! -f "$config" ]; then
    echo "설정 파일을 만듭니다: $config"
    mkdir -p "$(dirname "$config")"
    printf '[SERVER_IP]\nIP=127.0.0.1\n\n[Type]\nS_C=S\n\n[DATABASE]\nDriver=QSQLITE\nPath=%s\n' \
        "$(ini_quote "$db")" >"$config"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    echo "화면(DISPLAY, WAYLAND_DISPLAY)이 없어 프로그램이 offscreen으로 실행됩니다. 창은 보이지 않지만" \
        "서버 모드의 장치 포트(5201, 5301, 5401, 5501)는 그대로 응답합니다."
fi
echo "설정 파일: $config"
echo "데모 데이터베이스의 직원 비밀번호: 123456 (관리자)"
exec "$root/$build/velmora_dbt" --config "$config" "$@"
