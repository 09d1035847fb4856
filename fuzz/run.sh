#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each for a bounded time
# (VELMORA_FUZZ_SECONDS, default 60). Exits non-zero when a target finds a crash; the
# crashing input is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${VELMORA_FUZZ_SECONDS:-60}
targets=(fuzz_framing)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON >/dev/null
cmake --build build-fuzz --target "${targets[@]}" -j 2
mkdir -p build-fuzz/artifacts
status=0
for t in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$t
    mkdir -p "$corpus"
    echo "=== $t (${seconds}s)"
    # Qt's own one-time allocations are not leaks of the code under test.
    if ! ASAN_OPTIONS=detect_leaks=0 "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/artifacts/ "$corpus" "fuzz/corpus/$t" 2>build-fuzz/$t.log; then
        tail -40 "build-fuzz/$t.log"
        status=1
    else
        grep -E "stat::number_of_executed_units|Done" "build-fuzz/$t.log" || true
    fi
done
exit $status
