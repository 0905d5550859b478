#!/usr/bin/env bash
# Runs every test program of a build folder once whole, as one process, the way a developer runs
# a GoogleTest program by hand. ctest starts each test case in a process of its own, which hides a
# case that passes only because it starts clean or that leaves files or settings behind for the
# next one; here every case of a program shares its process. Each program gets a fresh device
# root, temporary folder and private runtime folder of its own (so that no program of the same
# user, such as a running orvafield, holds its single-instance locks or window names), and runs
# from its source folder (as under ctest, so it finds tests/data/). The programs run side by
# side, at most ORVA_JOBS (default: the number of processors) at once, each for at most
# ORVA_WHOLE_TIMEOUT seconds (default 1200).
# A program with many cases runs as several processes with GoogleTest's own sharding, one for every
# ORVA_WHOLE_SHARD_CASES cases (default 40): each shard still runs its many cases in one process,
# and no program needs one long process that a loaded machine stretches past the limit.
# Usage: .ci/whole-test-programs.sh <build folder> [program name...] (without names, all of them).
# Exits non-zero when a program fails, after printing its failures and the end of its output.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$(cd "${1:?usage: $0 <build folder>}" && pwd)
jobs=${ORVA_JOBS:-$(nproc)}
limit=${ORVA_WHOLE_TIMEOUT:-1200}

# Short folder names: the programs publish windows as Unix-domain sockets below their temporary
# folder, and a socket's whole path must fit in 107 bytes.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ow.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The sanitizer builds' options, as ctest hands them to every test: the leak suppressions, and
# ThreadSanitizer's (stop at the first report, races inside outside libraries suppressed).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$source_dir/fuzz/lsan.supp:print_suppressions=0}
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$source_dir/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1:history_size=4}

shift
# Largest first: the largest programs (the shell's links every component) hold the longest runs,
# and a long run that starts last leaves a tail in which one program runs alone.
mapfile -t programs < <(find "$build" -name '*_tests' -type f -perm -u+x -not -path '*/CMakeFiles/*' -printf '%s %p\n' |
  sort -k1,1nr | cut -d' ' -f2- |
  if [ $# -gt 0 ]; then grep -E "/($(IFS='|'; echo "$*"))\$"; else cat; fi)
if [ ${#programs[@]} -eq 0 ]; then
  echo "No test programs in $build" >&2
  exit 1
fi

# One shard of a program (its number, path, shard index and shard count): its own root and
# temporary folder, its log, and a line "status seconds number name".
run_one() {
  local index=$1 exe=$2 shard=$3 shards=$4 name dir work start status
  name=$(basename "$exe")
  [ "$shards" -eq 1 ] || name="$name[$((shard + 1))/$shards]"
  dir=$(dirname "${exe#"$build"/}")
  work=$scratch/$index
  mkdir -p "$work/r" "$work/t"
  mkdir -m 700 "$work/x"
  start=$(date +%s)
  status=0
  (cd "$source_dir/$dir" &&
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
    ORVA_ROOT=$work/r TMPDIR=$work/t XDG_RUNTIME_DIR=$work/x timeout "$limit" "$exe" --gtest_brief=1) \
    > "$work/log" 2>&1 || status=$?
  echo "$status $(($(date +%s) - start)) $index $name" >> "$scratch/results"
  # The cases it ran and skipped, from GoogleTest's summary.
  awk '/^\[==========\] [0-9]+ tests? from .* ran/ { ran = $2 }
       /^\[  SKIPPED \] [0-9]+ tests?,/ { skipped = $4 }
       END { print ran + 0, skipped + 0 }' "$work/log" >> "$scratch/cases"
  # A passing program's folders go at once, so that the run does not fill the disk.
  [ "$status" -ne 0 ] || rm -rf "$work/r" "$work/t" "$work/x"
}
export -f run_one
export build source_dir scratch limit

# The shards: the programs in the order above, each split by its number of cases.
per_shard=${ORVA_WHOLE_SHARD_CASES:-40}
jobs_list=()
for exe in "${programs[@]}"; do
  cases=$("$exe" --gtest_list_tests 2> /dev/null | grep -c '^  ' || true)
  shards=$(((cases + per_shard - 1) / per_shard))
  [ "$shards" -ge 1 ] || shards=1
  for ((k = 0; k < shards; k++)); do
    jobs_list+=("$exe" "$k" "$shards")
  done
done
runs=$((${#jobs_list[@]} / 3))

start=$(date +%s)
for ((i = 0; i < runs; i++)); do
  printf '%s\0%s\0%s\0%s\0' "$i" "${jobs_list[$((3 * i))]}" "${jobs_list[$((3 * i + 1))]}" "${jobs_list[$((3 * i + 2))]}"
done | xargs -0 -n 4 -P "$jobs" bash -c 'run_one "$1" "$2" "$3" "$4"' _
failed=0
# A shard that left no result line (its run could not even start) counts as failed.
touch "$scratch/results"
if [ "$(wc -l < "$scratch/results")" -ne "$runs" ]; then
  echo "Only $(wc -l < "$scratch/results") of $runs test program runs reported a result" >&2
  failed=1
fi
while read -r status seconds index name; do
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "=== $name failed (exit $status) when run whole; its failures and the end of its output:"
    grep -E -A8 'Failure$|^\[  FAILED  \]|(ERROR|WARNING): [A-Za-z]+Sanitizer|runtime error' "$scratch/$index/log" | head -n 150 || true
    echo "..."
    tail -n 30 "$scratch/$index/log"
  fi
done < <(sort -k4 "$scratch/results")
awk '{printf "  %-24s %-6s %4d s\n", $4, ($1 == 0 ? "passed" : "FAILED"), $2}' <(sort -k4 "$scratch/results")
failures=$(awk '$1 != 0 {printf " %s", $4}' "$scratch/results")
touch "$scratch/cases"
echo "Ran ${#programs[@]} test programs of $build whole, in $runs processes, in $(($(date +%s) - start)) s:" \
  "$(awk '$1 == 0' "$scratch/results" | wc -l) passed${failures:+, failed:$failures};" \
  "$(awk '{ ran += $1; skipped += $2 } END { printf "%d test cases ran, %d of them skipped", ran, skipped }' "$scratch/cases")"
exit $failed
