#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each for a bounded time:
# VELMORA_FUZZ_SECONDS per target (default 20), as many targets at once as there are
# cores (two at most). Exits non-zero when a target finds a fault; the input that caused
# it is left in build-fuzz/artifacts/ and the target's log in build-fuzz/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${VELMORA_FUZZ_SECONDS:-20}
# The slow ones first, so the last round pairs the quick ones.
targets=(fuzz_pda fuzz_phones fuzz_ordering fuzz_csv_import fuzz_picking fuzz_receipt_sheet fuzz_framing)
jobs=$(nproc)
((jobs > 2)) && jobs=2
# -O1 with line tables, one unity build of the logic the targets drive: the build is most
# of the step's time.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]}" -j "$jobs"
mkdir -p build-fuzz/artifacts

run_target() {
    local t=$1 max_len=8192
    [ "$t" = fuzz_framing ] && max_len=65536
    local corpus=build-fuzz/corpus/$t dict=()
    mkdir -p "$corpus"
    # Request codes and column names the mutations would hardly find by themselves.
    [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
    # Qt's own one-time allocations are not leaks of the code under test.
    if ASAN_OPTIONS=detect_leaks=0 "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
        "${dict[@]}" -artifact_prefix="build-fuzz/artifacts/$t-" "$corpus" "fuzz/corpus/$t" >"build-fuzz/$t.log" 2>&1; then
        local runs
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$t.log")
        echo "=== $t: ${runs:-?} inputs in ${seconds}s ($(( ${runs:-0} / seconds ))/s), no fault"
    else
        echo "=== $t: FAULT (build-fuzz/$t.log)"
        tail -60 "build-fuzz/$t.log"
        return 1
    fi
}

status=0
running=0
for t in "${targets[@]}"; do
    if ((running >= jobs)); then
        wait -n || status=1
        running=$((running - 1))
    fi
    run_target "$t" &
    running=$((running + 1))
done
while ((running > 0)); do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
