#!/usr/bin/env bash
# Builds optimised without sanitizers into its own folder and runs every benchmark. Each benchmark
# prints its figures as ratios to a baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh bench

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_TESTS=OFF -DKESTRIX_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
status=0
for bench in "$build"/bin/bench_*; do
    [[ -x "$bench" ]] || continue
    echo "== $(basename "$bench")"
    "$bench" "$@" || status=1
done
exit $status
