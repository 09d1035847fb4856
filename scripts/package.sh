#!/usr/bin/env bash
# Builds the Debian packages velmora and velmora-hub (debian/, dpkg-buildpackage) into
# build-pkg/: a release build of the four programs, linked against Debian's own Qt,
# PostgreSQL client and libraries. Run as root on Debian 12 (it installs what is missing).
#
#   scripts/package.sh           the packages, checked with lintian, desktop-file-validate,
#                                appstreamcli and systemd-analyze
#   scripts/package.sh --check   also the packages of the release before the newest
#                                migration, and then, in a clean Debian 12 root made with
#                                mmdebstrap: install both with apt, velmora-admin init and
#                                demo, velmora-hub as its unit starts it, a PDA login with
#                                velmora-devsim, the upgrade (migrations run, data stays),
#                                the purge (nothing left but the administrator's data)
#
#   VELMORA_JOBS    parallel compile jobs (default: the number of cores)
#   VELMORA_MIRROR  Debian mirror for the root (default http://deb.debian.org/debian)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=0
case "${1:-}" in
--check) check=1 ;;
"") ;;
*)
    echo "usage: scripts/package.sh [--check]" >&2
    exit 2
    ;;
esac

# What building and checking the packages takes besides scripts/deps.sh.
tools=(dpkg-dev debhelper lintian desktop-file-utils appstream systemd)
((check)) && tools+=(mmdebstrap)
scripts/deps.sh "${tools[@]}"

version=$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
logged=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$logged" ]; then
    echo "debian/changelog is at $logged, the program at $version: add an entry (dch -v $version)" >&2
    exit 1
fi

out=$root/build-pkg
mkdir -p "$out"
jobs=${VELMORA_JOBS:-$(nproc)}
launcher=""
if command -v ccache >/dev/null; then
    launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=1
fi

# build VERSION DIR [CMAKE ARGS]: the two packages of this tree at VERSION into DIR. The
# build directory (build-deb/) stays between builds, so a second build only compiles what
# its arguments change.
build() {
    local ver=$1 dir=$2
    shift 2
    rm -rf "$dir"
    mkdir -p "$dir"
    dh_clean # debhelper's stamps and package trees, not the build directory
    echo "=== building velmora $ver ==="
    VELMORA_DEB_VERSION=$ver VELMORA_DEB_DIR=$dir VELMORA_CMAKE_ARGS="$launcher $*" \
        DEB_BUILD_OPTIONS="parallel=$jobs" \
        nice -n 10 dpkg-buildpackage -b --no-sign --no-pre-clean \
        --changes-option=-u"$dir" --buildinfo-option=-u"$dir" \
        --changes-file="$dir/velmora_${ver}_amd64.changes" \
        --buildinfo-file="$dir/velmora_${ver}_amd64.buildinfo" >"$dir/build.log" 2>&1 || {
        tail -40 "$dir/build.log" >&2
        exit 1
    }
    dh_clean
    ls "$dir"/*.deb
}

# The release before the newest migration goes first: the same build directory then
# recompiles only the embedded migrations for the current one.
newest=$(find db -maxdepth 1 -name '[0-9]*_*.sql' -printf '%f\n' | sed 's/_.*//' | sort -n | tail -1)
older=$(printf '%03d' $((10#$newest - 1)))
if ((check)); then
    build "$version~before$newest" "$out/older" -DVELMORA_DB_UPTO="$older"
fi
build "$version" "$out/current" -DVELMORA_DB_UPTO=0

echo "=== lintian ==="
# Errors fail the package; each warning left is explained in the README.
lintian --fail-on error "$out"/current/*.deb | tee "$out/lintian.txt"

echo "=== desktop entry, AppStream data, unit ==="
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
for deb in "$out"/current/*.deb; do dpkg-deb -x "$deb" "$staged"; done
desktop-file-validate "$staged"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$staged"/usr/share/metainfo/*.metainfo.xml
# The unit names its program where the package puts it: verify it against the staged tree.
sed "s|/usr/bin/velmora-hub|$staged/usr/bin/velmora-hub|" "$staged/lib/systemd/system/velmora-hub.service" \
    >"$staged/velmora-hub.service"
MANPATH=$staged/usr/share/man systemd-analyze verify "$staged/velmora-hub.service"
echo "packages: $out/current"
((check)) || exit 0

echo "=== check in a clean Debian 12 root ==="
mirror=${VELMORA_MIRROR:-http://deb.debian.org/debian}
debs=$(mktemp -d)
trap 'rm -rf "$staged" "$debs"' EXIT
mkdir -p "$debs/older" "$debs/current"
cp "$out"/older/velmora{,-hub}_*.deb "$debs/older/"
cp "$out"/current/velmora{,-hub}_*.deb "$debs/current/"
cp scripts/package_check_root.sh "$debs/"
# iproute2 for the loopback of the check's own network namespace, sqlite3 to count rows;
# neither is the packages' (they bring their own dependencies through apt).
mmdebstrap --variant=apt --include=iproute2,sqlite3,util-linux \
    --customize-hook="copy-in $debs/older $debs/current $debs/package_check_root.sh /tmp" \
    --customize-hook='chroot "$1" sh /tmp/package_check_root.sh' \
    bookworm /dev/null "$mirror"
echo "package check passed"
