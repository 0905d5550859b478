#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz programs linked against the same libraries) and again
# as the optimised Release build that run.sh builds (no sanitizers), all with clang, checks that
# GCC takes every compile too (syntax only), and runs the tests: every test program whole (in processes of about forty cases each) in both builds, and the
# fuzz corpus replays; the threaded components and their tests are built and run whole once more
# under ThreadSanitizer. Exits non-zero on any failure. Extra arguments are passed to ctest (e.g.
# ./test.sh -L gps), which then runs the chosen cases of the sanitizer and ThreadSanitizer builds
# each in a process of its own, in place of the whole-program passes.
# ORVA_RELEASE=0 leaves the Release build and its pass out, ORVA_RELEASE_TESTS=0 only its pass,
# ORVA_TSAN=0 the ThreadSanitizer build and its pass, ORVA_GCC=0 the GCC syntax pass (these three
# are left out by default on fewer than four processors, so that a small machine keeps within
# the run's time). ORVA_CTEST_JOBS sets how many tests ctest runs at once (default four a processor
# it may use). ORVA_OVERLAP=0 runs every test pass after the builds instead of beside them.
set -euo pipefail
cd "$(dirname "$0")"

# Every step, and every test pass that runs beside the builds, reports its wall time and its
# processor time (user + system time of all its processes) when it ends, and the whole run a table
# of them, so that a slow run shows where its time went. 2-core wall time is about the processor
# time of the steps that run side by side halved.
step_table=()
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
# Sets cpu_now to the seconds of processor time of every process this shell (or subshell) has
# waited for (the times go through the file given, by default cpu_file).
children_cpu() {
  local file=${1:-$cpu_file}
  times > "$file"  # in this shell: a subshell would not see its children's times
  cpu_now=$(awk 'NR == 2 {
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
    printf "%.1f", t }' "$file")
}
# Adds a line to the table (name, wall seconds, processor seconds) and prints it.
add_step() {
  local line
  line=$(awk -v n="$1" -v w="$2" -v c="$3" 'BEGIN { printf "%-24s %6d s wall %8.1f s cpu (%.1f min)", n, w, c, c / 60 }')
  echo "== step: $line"
  step_table+=("$line")
}
# Runs a step (its name, then the command) in a subshell, whose processor time is that of the
# step's own processes: a test pass that ends in the background meanwhile counts in its own line.
# A step that fails ends the run.
timed() {
  local name=$1 start=$SECONDS file
  shift
  file=$(mktemp)
  ( trap 'children_cpu "$file"; echo "$cpu_now" > "$file"' EXIT; "$@" )
  add_step "$name" $((SECONDS - start)) "$(cat "$file")"
  rm -f "$file"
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
  libdbus-1-dev dbus-daemon python3-dbusmock tzdata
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
# nproc honours the processors this run may use (taskset, cgroups).
jobs=$(nproc)
# One compiler cache for every build of every checkout on the machine (paths taken relative to
# the checkout), so that a fresh clone reuses what was compiled before.
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/orvafield-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Room for the objects of the three builds (sanitizers, Release, ThreadSanitizer) of a few commits.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}

# The sanitizer builds use clang: it compiles the instrumented code in half the time of GCC and
# its checks' tables make the test programs start three times faster, which counts for the
# thousands of processes ctest starts. The fuzz programs are linked in the same build, against
# the same libraries (fuzz/build.sh builds them with coverage instrumentation for fuzzing).
build_asan() {
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_SANITIZE=ON \
    -DORVA_FUZZ=ON -DORVA_BENCH=OFF
  cmake --build "$build" -j "$jobs"
}
timed "build asan" build_asan

# What the tests leave in the temporary folder stays in one folder of this run, removed at the end,
# so that runs do not fill the machine's disk.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orva-test.XXXXXX")
background_pids=()
# A run that stops early (a build failed) waits for its background tests before it removes
# their folder.
end_run() {
  local pid
  for pid in "${background_pids[@]}"; do wait "$pid" 2> /dev/null || true; done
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
# ThreadSanitizer pass has tests of the sanitizer pass, which runs first: it takes its times, so
# that the longest tests do not start last and leave a tail.
take_test_times() {
  local from=$build/Testing/Temporary/CTestCostData.txt to=$1/Testing/Temporary
  if [ -f "$from" ] && [ ! -f "$to/CTestCostData.txt" ]; then
    mkdir -p "$to"
    cp "$from" "$to/"
  fi
}

# The test passes. Each test program runs whole (.ci/whole-test-programs.sh: one process for
# every forty cases or so) in the sanitizer, the Release and the ThreadSanitizer build, so that a case that leaves
# files, settings or threads behind for the next one fails there: the sanitizer pass has caught
# threads of one case still drawing for an application the next case no longer had, which the
# cases run each in a process of its own did not show; the Release pass catches what the
# sanitizers' quarantine hides, such as a freed address that comes back at once as another
# object. Every fault that running each case in a process of its own under the sanitizers showed,
# the whole-program pass showed too, at a fraction of the cost (a sanitizer program's start is
# most of a small case's time, and ctest starts one for each case), so a full run leaves that pass
# out; ctest still runs it for the cases that arguments choose. Each pass writes its output to a
# log of its own, printed when it has ended, and reports its own times.
run_pass() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" > "$scratch/$name.log" 2>&1 || status=1
  children_cpu "$scratch/$name.times"
  echo "== $name: $((SECONDS - start)) s wall, $cpu_now s cpu, $([ $status = 0 ] && echo passed || echo FAILED)" \
    >> "$scratch/$name.log"
  echo "$((SECONDS - start)) $cpu_now" > "$scratch/$name.step"
  return $status
}
ctest_asan() {
  ctest --test-dir "$build" --output-on-failure -j "$ctest_jobs" --timeout 300 "$@"
}
# Twice as many programs at once as processors, and at least eight: many cases wait on timers,
# receivers played at their pace and programs on the display, so that on a small machine a few
# programs at once would leave its processors idle. There a shard also shares its processors with
# more others and the builds, so that it gets twice the time before it counts as hung.
whole_jobs=$((jobs * 2))
[ "$whole_jobs" -ge 8 ] || whole_jobs=8
if [ "$jobs" -lt 4 ]; then export ORVA_WHOLE_TIMEOUT=${ORVA_WHOLE_TIMEOUT:-2400}; fi
whole_asan() {
  ORVA_JOBS=$whole_jobs bash .ci/whole-test-programs.sh "$build"
}
release=${ORVA_RUN_BUILD_DIR:-build/run}
whole_release() {
  ORVA_JOBS=$whole_jobs bash .ci/whole-test-programs.sh "$release"
}
tsan=${ORVA_TSAN_BUILD_DIR:-build/tsan}
whole_tsan() {
  ORVA_JOBS=$whole_jobs bash .ci/whole-test-programs.sh "$tsan"
}
# The program's hooks and service implementations use every parameter their callers hand them, or
# say in a comment why they need nothing from it (parsed with libclang from the build's commands).
# The same pass reports every data member of app/ that is written but never read.
hook_parameters() {
  /usr/bin/python3 .ci/check-hook-parameters.py "$build"
}
# The tree must build with GCC (the distribution's compiler) as well as with clang, which builds
# and tests it: the two disagree on some access and template rules. Every compile of a GCC tree
# runs once with -fsyntax-only (no code, no objects, so no cache either), beside the tests and at
# the builds' lower priority.
gcc=${ORVA_GCC_BUILD_DIR:-build/gcc}
gcc_syntax() {
  CC=gcc CXX=g++ cmake -S . -B "$gcc" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_BENCH=OFF -DORVA_PCH=OFF \
    > /dev/null
  nice -n 10 /usr/bin/python3 .ci/syntax-check.py "$gcc" "$jobs"
}
# Starts a pass in the background (its name, then the command); its log is printed by
# wait_passes.
passes=()
start_pass() {
  run_pass "$@" &
  background_pids+=($!)
  passes+=("$1")
}
# Waits for the background passes, prints their logs, puts their times in the table, and fails
# when one failed.
wait_passes() {
  local status=0 pid name wall cpu
  for pid in "${background_pids[@]}"; do wait "$pid" || status=1; done
  for name in "${passes[@]}"; do
    cat "$scratch/$name.log"
    if read -r wall cpu < "$scratch/$name.step"; then add_step "$name" "$wall" "$cpu"; fi
  done
  background_pids=()
  passes=()
  return $status
}
overlap=${ORVA_OVERLAP:-1}

# The passes of the sanitizer build run while the Release and ThreadSanitizer programs build: the
# tests mostly wait, the builds only compute, and the builds run at a lower priority, so that the
# tests get a processor as soon as they need one and the builds take the rest.
start_pass "hook parameters" hook_parameters
# A small machine (fewer than four processors; two with an empty compiler cache must finish the
# run within 70 minutes) cannot do all three builds and their passes: each build costs 25 to 60
# processor-minutes from an empty cache and each whole pass 20 to 45. There the run does what
# catches most: the sanitizer build with its whole pass, the fuzz replays and the hook check, and
# the Release build (run.sh's program, its start checked below). The GCC syntax pass (about 23
# processor-minutes, no cache helps it), the Release build's whole pass and the ThreadSanitizer
# build with its pass are left out there unless ORVA_GCC=1, ORVA_RELEASE_TESTS=1 or ORVA_TSAN=1
# ask for them.
full_default=1
[ "$jobs" -ge 4 ] || full_default=0
if [ "${ORVA_GCC:-$full_default}" != 0 ]; then
  start_pass "gcc syntax" gcc_syntax
else
  echo "== gcc syntax: left out (ORVA_GCC=1 runs it)"
fi
if [ $# -eq 0 ]; then
  start_pass "whole programs asan" whole_asan
  # The replays of the fuzz corpora are programs of their own (not GoogleTest's): ctest runs them.
  start_pass "fuzz replays asan" ctest_asan -R 'fuzz_replay'
else
  start_pass "ctest asan" ctest_asan "$@"
fi
[ "$overlap" != 0 ] || wait_passes

# The builds that start while passes run get the lower priority. When those passes end there is
# nothing left to yield to, and on a machine busy with other work a build at the lower priority
# gets next to no processor: a watcher then gives the running build the normal priority back
# (only root may raise a priority; for others the build keeps the lower one).
passes_running() {
  local pid
  for pid in "${background_pids[@]}"; do
    if kill -0 "$pid" 2> /dev/null; then return 0; fi
  done
  return 1
}
builder() {
  if passes_running; then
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
watch_passes() {
  [ ${#background_pids[@]} -gt 0 ] || return 0
  local pids=("${background_pids[@]}")
  (
    for pid in "${pids[@]}"; do
      while kill -0 "$pid" 2> /dev/null; do sleep 5; done
    done
    raise_builds
  ) > /dev/null 2>&1 &
}
watch_passes

# The Release build is the one run.sh builds (same folder, compiler and options, so run.sh below
# rebuilds nothing): the program as a user builds it. Its pass runs the test programs, not the
# fuzz replays, so it leaves those out. It also builds every benchmark program (bench.sh runs
# them; nothing here does), so that a benchmark that no longer compiles fails the run.
if [ "${ORVA_RELEASE:-1}" != 0 ]; then
  build_release() {
    CC=clang CXX=clang++ cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_BENCH=ON \
      -DORVA_FUZZ_REPLAY=OFF > /dev/null
    builder cmake --build "$release" -j "$jobs"
  }
  timed "build release" build_release
  if [ $# -eq 0 ] && [ "${ORVA_RELEASE_TESTS:-$full_default}" != 0 ]; then
    start_pass "whole programs release" whole_release
    [ "$overlap" != 0 ] || wait_passes
    watch_passes
  fi
fi

# ThreadSanitizer: the components with worker threads (basemap drawing, the raster pass, the GPS
# receiver, the serial readers, script timers, the display thread, the image decoders, the map's
# picture, the laser and interval logging readers, the project's buffered file writer) and their
# tests, in a build of their own (the list is ORVA_THREADED_COMPONENTS in CMakeLists.txt), run
# whole like the others (a thread one case leaves running meets the next case there). ORVA_TSAN=0
# leaves it out.
# This build keeps the block pools that the address sanitizer build bypasses, and checks them
# (ORVA_BLOCK_CHECKS: poisoned freed blocks, canaries, sizes).
if [ "${ORVA_TSAN:-$full_default}" != 0 ]; then
  build_tsan() {
    CC=clang CXX=clang++ cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_TSAN=ON \
      -DORVA_BLOCK_CHECKS=ON -DORVA_BENCH=OFF > /dev/null
    mapfile -t tsan_targets < <(ninja -C "$tsan" -t targets all | sed -n 's/^\([a-z_]*_tests\): .*/\1/p' | grep -v '^cmake_' | sort -u)
    builder cmake --build "$tsan" -j "$jobs" --target "${tsan_targets[@]}"
  }
  timed "build tsan" build_tsan
  if [ $# -eq 0 ]; then
    start_pass "whole programs tsan" whole_tsan
  fi
fi

# The passes that ran beside the builds.
wait_passes

if [ "${ORVA_TSAN:-$full_default}" != 0 ] && [ $# -gt 0 ]; then
  take_test_times "$tsan"
  ORVA_ROOT=$(mktemp -d) timed "ctest tsan" ctest --test-dir "$tsan" --output-on-failure -j "$ctest_jobs" --timeout 300 "$@"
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
