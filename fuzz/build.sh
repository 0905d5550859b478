#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (build/fuzz/<component>_fuzz). Run one with its corpus:
#   build/fuzz/<component>_fuzz fuzz/corpus/<component>
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVA_FUZZ=ON -DORVA_SANITIZE=ON -DORVA_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
cmake --build build/fuzz -j "$(nproc)"
