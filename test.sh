#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and again as the optimised Release build (no sanitizers), and runs
# the whole test suite on both; the threaded components and their tests are built and run once
# more under ThreadSanitizer; with clang present it also builds the fuzz programs. Exits
# non-zero on any failure. Extra arguments are passed to ctest (e.g. ./test.sh -L gps).
# ORVA_RELEASE=0 leaves the Release pass out, ORVA_FUZZ_BUILD=0 the fuzz build, ORVA_TSAN=0 the
# ThreadSanitizer build of the threaded components and its test pass. ORVA_CTEST_JOBS sets how
# many tests ctest runs at once (default four a processor); ORVA_OVERLAP=0 runs the whole-program
# and Release test passes after the builds instead of beside them.
set -euo pipefail
cd "$(dirname "$0")"

# Every step reports its wall time and its processor time (user + system time of all its
# processes) when it ends, and the whole run a table of them, so that a slow run shows where its
# time went. 2-core wall time is about the processor time of the parallel steps halved.
step_table=()
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
# Sets cpu_now to the seconds of processor time of every process this shell has waited for (the
# times go through the file given, by default cpu_file).
children_cpu() {
  local file=${1:-$cpu_file}
  times > "$file"  # in this shell: a subshell would not see its children's times
  cpu_now=$(awk 'NR == 2 {
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
    printf "%.1f", t }' "$file")
}
timed() {
  local name=$1 start=$SECONDS before line
  shift
  children_cpu
  before=$cpu_now
  "$@"
  children_cpu
  line=$(awk -v n="$name" -v w=$((SECONDS - start)) -v c="$cpu_now" -v b="$before" \
    'BEGIN { printf "%-22s %6d s wall %8.1f s cpu (%.1f min)", n, w, c - b, (c - b) / 60 }')
  echo "== step: $line"
  step_table+=("$line")
}
print_steps() {
  echo "== steps:"
  printf '  %s\n' "${step_table[@]}"
  children_cpu
  echo "  total: $SECONDS s wall, $cpu_now s cpu"
}

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev libtiff-dev libproj-dev proj-data proj-bin
  libopenjp2-7-dev libcairo2-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libgsf-1-dev libffi-dev
  gdal-bin libgdal-dev libshp-dev bwbasic python3-olefile libtiff-tools libjpeg-turbo-progs
  libsdl2-dev xvfb xdotool x11-apps
  libdbus-1-dev dbus-daemon
  clang libclang-rt-14-dev lld python3-clang-14
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${ORVA_BUILD_DIR:-build/asan}
jobs=$(nproc)
# One compiler cache for every build of every checkout on the machine (paths taken relative to
# the checkout), so that a fresh clone, and the Release and fuzz builds, reuse what was compiled.
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/orvafield-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Room for the objects of all four builds (ASan, Release, ThreadSanitizer, fuzz) of a few commits:
# with ccache's default of 5 GB the builds of one run pushed each other out, and every run
# compiled nearly everything again.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
build_asan() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_SANITIZE=ON -DORVA_BENCH=OFF
  cmake --build "$build" -j "$jobs"
}
timed "build asan" build_asan

# The program's hooks and service implementations use every parameter their callers hand them, or
# say in a comment why they need nothing from it (parsed with libclang from the build's commands).
timed "hook parameters" /usr/bin/python3 .ci/check-hook-parameters.py "$build"

# The Release build is the one run.sh builds (same folder and options, so run.sh below rebuilds
# nothing), sharing ccache. It catches what the sanitizers' quarantine hides, such as a freed
# address that comes back at once as another object.
release=${ORVA_RUN_BUILD_DIR:-build/run}
if [ "${ORVA_RELEASE:-1}" != 0 ]; then
  build_release() {
    cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_BENCH=OFF > /dev/null
    cmake --build "$release" -j "$jobs"
  }
  timed "build release" build_release
fi

# What the tests leave in the temporary folder stays in one folder of this run, removed at the end,
# so that runs do not fill the machine's disk.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orva-test.XXXXXX")
background_pid=
# A run that stops early (a build failed) waits for its background tests before it removes
# their folder.
end_run() {
  [ -z "$background_pid" ] || wait "$background_pid" 2> /dev/null || true
  rm -rf "$scratch" "$cpu_file"
}
trap end_run EXIT
export TMPDIR=$scratch

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Tests never touch the user's real device root.
export ORVA_ROOT=${ORVA_ROOT:-$(mktemp -d)}

# ctest runs more tests at once than there are processors: most of the tests' time is waiting
# (programs on the display, receivers playing at their real pace, timers), not computing.
ctest_jobs=${ORVA_CTEST_JOBS:-$((jobs * 4))}
# ctest starts the tests that took longest first when it has their times of an earlier run. The
# Release and ThreadSanitizer passes have the same tests as the sanitizer pass, which runs first:
# they take its times, so that the longest tests do not start last and leave a tail.
take_test_times() {
  local from=$build/Testing/Temporary/CTestCostData.txt to=$1/Testing/Temporary
  if [ -f "$from" ] && [ ! -f "$to/CTestCostData.txt" ]; then
    mkdir -p "$to"
    cp "$from" "$to/"
  fi
}

# ctest runs every test case in a process of its own; each test program also runs once whole, as
# one process, so that a case that needs a fresh process, or leaves files or settings behind for
# the next one, fails here.
# The sanitizer and Release passes run side by side: each takes as long as its longest program,
# which spends most of that time waiting (programs on the display, timers), so together they
# take little more than one. Each pass's output is printed whole when both have ended.
whole_programs() {
  local logs status=0 asan_pid
  logs=$(mktemp -d)
  ORVA_JOBS=$jobs bash .ci/whole-test-programs.sh "$build" > "$logs/asan" 2>&1 &
  asan_pid=$!
  if [ "${ORVA_RELEASE:-1}" != 0 ]; then
    ORVA_JOBS=$jobs bash .ci/whole-test-programs.sh "$release" > "$logs/release" 2>&1 || status=1
  fi
  wait "$asan_pid" || status=1
  cat "$logs"/*
  rm -rf "$logs"
  return $status
}
ctest_release() {
  ORVA_ROOT=$(mktemp -d) ctest --test-dir "$release" --output-on-failure -j "$ctest_jobs" --timeout 300 "$@"
}

# The whole-program pass and then the Release test pass, which mostly wait, run in the background
# while the ThreadSanitizer and fuzz programs build, which only compute: the builds run at a lower
# priority, so that the tests get a processor as soon as they need one and the builds take the
# rest. Their output is printed when they have ended, after the builds. The shell counts their
# processor time in the step during which they end; they report it themselves too.
background_log=$scratch/background.log
background_tests() {
  local status=0 start=$SECONDS
  if [ $# -eq 0 ]; then
    whole_programs || status=1
    echo "== whole programs ended after $((SECONDS - start)) s"
  fi
  if [ "${ORVA_RELEASE:-1}" != 0 ]; then
    ctest_release "$@" || status=1
    echo "== ctest release ended after $((SECONDS - start)) s"
  fi
  children_cpu "$scratch/background.times"
  echo "== background tests: $((SECONDS - start)) s wall, $cpu_now s cpu"
  return $status
}
if [ "${ORVA_OVERLAP:-1}" != 0 ]; then
  background_tests "$@" > "$background_log" 2>&1 &
  background_pid=$!
fi
# The builds that start while the background tests run get the lower priority. When those tests
# end there is nothing left to yield to, and on a machine busy with other work a build at the lower
# priority gets next to no processor: a watcher then gives the running build the normal priority
# back (only root may raise a priority; for others the build keeps the lower one).
builder() {
  if [ -n "$background_pid" ] && kill -0 "$background_pid" 2> /dev/null; then
    nice -n 10 "$@"
  else
    "$@"
  fi
}
raise_builds() {
  local base
  base=$(ps -o ni= -p $$ | tr -d ' ')
  ps -e -o pid= -o ppid= -o ni= | awk -v top=$$ -v lowered=$((base + 10)) '
    { parent[$1] = $2; nice[$1] = $3 }
    END {
      for (p in parent) {
        if (nice[p] != lowered) continue
        q = p
        while ((q in parent) && q != top && q > 1) q = parent[q]
        if (q == top) print p
      }
    }' | xargs -r renice -n "$base" -p > /dev/null 2>&1 || true
}
if [ -n "$background_pid" ]; then
  (
    while kill -0 "$background_pid" 2> /dev/null; do sleep 5; done
    raise_builds
  ) > /dev/null 2>&1 &
fi

# ThreadSanitizer: the components with worker threads (basemap drawing, the raster pass, the GPS
# receiver, the serial readers, script timers, the display thread) and their tests, in a build of
# their own (the list is ORVA_THREADED_COMPONENTS in CMakeLists.txt). ORVA_TSAN=0 leaves it out.
# This build keeps the block pools that the address sanitizer build bypasses, and checks them
# (ORVA_BLOCK_CHECKS: poisoned freed blocks, canaries, sizes).
tsan=${ORVA_TSAN_BUILD_DIR:-build/tsan}
if [ "${ORVA_TSAN:-1}" != 0 ]; then
  build_tsan() {
    cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_TSAN=ON -DORVA_BLOCK_CHECKS=ON -DORVA_BENCH=OFF > /dev/null
    mapfile -t tsan_targets < <(ninja -C "$tsan" -t targets all | sed -n 's/^\([a-z_]*_tests\): .*/\1/p' | grep -v '^cmake_' | sort -u)
    builder cmake --build "$tsan" -j "$jobs" --target "${tsan_targets[@]}"
  }
  timed "build tsan" build_tsan
fi

# Every fuzz target must compile with clang: built (not run) whenever clang is there. Since they
# are not run here, they are built without optimisation (ORVA_FUZZ_OPT), which takes half the time.
if [ "${ORVA_FUZZ_BUILD:-1}" != 0 ] && command -v clang++ > /dev/null; then
  ORVA_FUZZ_OPT=${ORVA_FUZZ_OPT:--O0} ORVA_JOBS=$jobs timed "build fuzz" builder bash fuzz/build.sh
fi

# The background tests' time after the builds (their processor time all counts here).
if [ -n "$background_pid" ]; then
  wait_background() {
    local status=0
    wait "$background_pid" || status=1
    cat "$background_log"
    return $status
  }
  timed "background tests" wait_background
fi

timed "ctest asan" ctest --test-dir "$build" --output-on-failure -j "$ctest_jobs" --timeout 300 "$@"
if [ -z "$background_pid" ] && [ "${ORVA_RELEASE:-1}" != 0 ]; then
  take_test_times "$release"
  timed "ctest release" ctest_release "$@"
fi
if [ "${ORVA_TSAN:-1}" != 0 ]; then
  take_test_times "$tsan"
  ORVA_ROOT=$(mktemp -d) timed "ctest tsan" ctest --test-dir "$tsan" --output-on-failure -j "$ctest_jobs" --timeout 300 "$@"
fi
if [ -z "$background_pid" ] && [ $# -eq 0 ]; then
  timed "whole programs" whole_programs
fi

# The README's first command works on this tree: run.sh builds the program, prepares a fresh demo
# device root and runs the program headless until it has saved its screen (no display needed).
if [ $# -eq 0 ]; then
  shot=$(mktemp --suffix=.png)
  ORVA_ROOT=$(mktemp -d) timed "run.sh screenshot" ./run.sh --screenshot "$shot" 4
  test -s "$shot"
fi

# The installed layout starts: cmake --install lays out bin/ and lib/, and the installed program
# saves a screen on a fresh device root. The symbol library it loads at run time is laid out too.
if [ $# -eq 0 ] && [ "${ORVA_RELEASE:-1}" != 0 ]; then
  prefix=$(mktemp -d)
  cmake --install "$release" --prefix "$prefix" > /dev/null
  test -f "$prefix/lib/liborvasymbols.so"
  ORVA_ROOT=$(mktemp -d) "$prefix/bin/orvafield" --display=headless "--screenshot=$prefix/shot.png" --seconds=2
  test -s "$prefix/shot.png"
fi
print_steps
