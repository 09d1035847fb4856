#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (skips what is there);
# further package names given as arguments are installed the same way.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
      libqt6sql6-psql qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libsodium-dev libcsv-dev libxlsxwriter-dev libsqlite3-dev libpq-dev
      libzint-dev libsystemd-dev qt6-translations-l10n fonts-nanum xvfb xauth postgresql openssl sqlite3 clang libclang-rt-14-dev poppler-utils mold
      ibus ibus-hangul fcitx5 fcitx5-hangul fcitx5-frontend-qt6 dbus-x11 xdotool "$@")
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
