#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole suite on SQLite
# and on a PostgreSQL server it starts on loopback; then again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
pgdir=$(mktemp -d /tmp/velmora-pg.XXXXXX)
pgport=${VELMORA_TEST_PG_PORT:-55432}
trap 'scripts/pg_test_server.sh stop "$pgdir" "$pgport"; rm -rf "$pgdir"' EXIT
scripts/pg_test_server.sh start "$pgdir" "$pgport"
export VELMORA_TEST_PG_HOST=127.0.0.1 VELMORA_TEST_PG_PORT=$pgport VELMORA_TEST_PG_USER=dba \
       VELMORA_TEST_PG_PASSWORD=velmora-test VELMORA_TEST_PG_DB=velmora_test \
       VELMORA_TEST_PG_SSL_ROOT=$pgdir/root.crt VELMORA_TEST_PG_SSL_OTHER_ROOT=$pgdir/other-root.crt
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# Both builds: shared libraries (one link each instead of one per test program) compiled as
# unity builds with line-table debug information (-g1: backtraces keep function, file and
# line). The plain build is GCC at -O1; the sanitized one is Clang at -O0, which compiles
# it in about half GCC's time and whose sanitizers catch more (an uninitialised pointer
# read in an event filter, for one).
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SHARED_LIBS=ON -DVELMORA_UNITY=ON)
for variant in build build-asan; do
    extra=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
    [ "$variant" = build-asan ] && extra=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                                         "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG"
                                         -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF)
    cmake -S . -B "$variant" "${common[@]}" "${extra[@]}" >/dev/null
    cmake --build "$variant" -j "$jobs"
    for driver in QSQLITE QPSQL; do
        echo "=== $variant on $driver ==="
        VELMORA_TEST_DRIVER=$driver ctest --test-dir "$variant" --output-on-failure -j "$jobs" -LE ime || status=1
    done
    # Typing through a real input method takes a minute a method and depends on neither the
    # database nor the sanitizers: once, on the plain build. Its waits are timed against the
    # input method's own process, so one rerun keeps a loaded machine from failing it.
    if [ "$variant" = build ]; then
        echo "=== $variant: Korean input methods ==="
        ctest --test-dir "$variant" --output-on-failure -L ime --repeat until-pass:2 || status=1
    fi
done
if [ -x fuzz/run.sh ]; then fuzz/run.sh || status=1; fi
exit $status
