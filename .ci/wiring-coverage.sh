#!/usr/bin/env bash
# Builds shell_tests with coverage counters (build/cov), runs it in shards as the whole-program pass
# does, and lists the lines of the program's wiring that no test ran (.ci/wiring-coverage.py). Not
# part of the test run: a developer's tool for finding hooks that no road test reaches.
# Usage: .ci/wiring-coverage.sh [shards]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/cov
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/orvafield-ccache}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=--coverage \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage -DORVA_BENCH=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target shell_tests orvafield
find "$build" -name '*.gcda' -delete
ORVA_JOBS=$(nproc) ORVA_WHOLE_SHARD_CASES=$((215 / ${1:-6} + 1)) bash .ci/whole-test-programs.sh "$build" shell_tests || true
/usr/bin/python3 .ci/wiring-coverage.py "$build"
