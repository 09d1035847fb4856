#!/usr/bin/env bash
# run_with_input_method.sh ibus|fcitx5 PROGRAM [ARGS...]
# Runs PROGRAM on a private X server (Xvfb, 1600x1000) in its own D-Bus session with the
# named input method and its Hangul engine in Hangul mode, then stops them all. When the
# input method cannot be started it says why and fails.
set -u
im=$1
shift
for tool in Xvfb dbus-run-session xdotool; do
    command -v "$tool" >/dev/null || { echo "input method test: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
case $im in
ibus) command -v ibus-daemon >/dev/null && [ -e /usr/share/ibus/component/hangul.xml ] ||
          { echo "input method test: ibus or ibus-hangul is missing"; exit 1; } ;;
fcitx5) command -v fcitx5 >/dev/null && ls /usr/lib/*/fcitx5/hangul.so >/dev/null 2>&1 &&
            ls /usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so >/dev/null 2>&1 ||
            { echo "input method test: fcitx5, fcitx5-hangul or fcitx5-frontend-qt6 is missing"; exit 1; } ;;
*) echo "usage: $0 ibus|fcitx5 PROGRAM [ARGS...]"; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-ime.XXXXXX")
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "input method test: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

export DISPLAY=":$(cat "$work/display")"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run" GSETTINGS_BACKEND=keyfile NO_AT_BRIDGE=1 QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$work/inner.sh" <<'INNER'
im=$1; work=$2; shift 2
if [ "$im" = ibus ]; then
    gsettings set org.freedesktop.ibus.engine.hangul initial-input-mode hangul
    gsettings set org.freedesktop.ibus.general preload-engines "['hangul']"
    ibus-daemon --daemonize --replace --panel=disable >"$work/ibus.log" 2>&1
    ok=
    for _ in $(seq 100); do
        ibus engine hangul >/dev/null 2>&1 && [ "$(ibus engine 2>/dev/null)" = hangul ] && { ok=1; break; }
        sleep 0.1
    done
    [ -n "$ok" ] || { echo "input method test: ibus-daemon with the hangul engine did not start"; cat "$work/ibus.log"; exit 1; }
    export QT_IM_MODULE=ibus
else
    mkdir -p "$XDG_CONFIG_HOME/fcitx5"
    printf '%s\n' '[Groups/0]' 'Name=Default' 'Default Layout=us' 'DefaultIM=hangul' '' \
        '[Groups/0/Items/0]' 'Name=hangul' 'Layout=' '' '[GroupOrder]' '0=Default' >"$XDG_CONFIG_HOME/fcitx5/profile"
    fcitx5 -d --disable=all --enable=hangul,xcb,dbus,dbusfrontend,keyboard >"$work/fcitx5.log" 2>&1
    ok=
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
            org.fcitx.Fcitx.Controller1.AvailableInputMethods >"$work/current" 2>/dev/null &&
            grep -q "\"hangul\"" "$work/current" && { ok=1; break; }
        sleep 0.1
    done
    [ -n "$ok" ] || { echo "input method test: fcitx5 with the hangul engine did not start"; cat "$work/fcitx5.log"; exit 1; }
    export QT_IM_MODULE=fcitx
fi
"$@"
INNER
dbus-run-session -- bash "$work/inner.sh" "$im" "$work" "$@"
