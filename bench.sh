#!/usr/bin/env bash
# Builds in Release and runs the benchmark programs: ./bench.sh [component]
set -euo pipefail
cd "$(dirname "$0")"
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_BENCH=ON
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench_bin/*_bench; do
  name=$(basename "$b" _bench)
  if [ $# -eq 0 ] || [ "$1" = "$name" ]; then
    "$b" --benchmark_counters_tabular=true
  fi
done
