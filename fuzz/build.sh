#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (build/fuzz/<component>_fuzz): every fuzz target and
# the libraries they need, nothing else. Run one with its corpus:
#   build/fuzz/<component>_fuzz fuzz/corpus/<component>
# ORVA_FUZZ_BUILD_DIR chooses the build folder, ORVA_JOBS the number of parallel jobs. Run with
# LSAN_OPTIONS=suppressions=fuzz/lsan.supp:fast_unwind_on_malloc=0, the leaks of outside libraries
# that are not ours (the full stacks are needed for the suppression to match a leak that libgsf
# makes through GLib; the fast unwinder stops inside GLib).
# Each input gets a device root of its own (fuzz/FreshRoot.h).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORVA_FUZZ_BUILD_DIR:-build/fuzz}
jobs=${ORVA_JOBS:-$(nproc)}
# Optimisation: -O1 by default, as libFuzzer's own documentation builds fuzz programs; ORVA_FUZZ_OPT
# chooses another. (./test.sh links the fuzz programs into its sanitizer build, without the
# coverage instrumentation that fuzzing needs, to check that they build.)
opt=${ORVA_FUZZ_OPT:--O1}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$opt -g -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$opt -g -DNDEBUG" \
  -DORVA_FUZZ=ON -DORVA_SANITIZE=ON -DORVA_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): .*/\1/p' | grep -v "^cmake_" | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz/build.sh: no fuzz target found" >&2
  exit 1
fi
echo "Building ${#targets[@]} fuzz programs: ${targets[*]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
