#!/usr/bin/env bash
# Runs the fuzz programs built by fuzz/build.sh, each for a while, a few at a time, and prints per
# program the executions, the coverage reached (libFuzzer's edges "cov" and features "ft") and
# whether it found anything. Every program starts from a copy of its seed corpus, so the seeds in
# fuzz/corpus stay as they are; what a run finds (crash-*, timeout-*, oom-*, leak-*) is kept in the
# run folder, named in the summary, to be added to the seed corpus once fixed.
#   fuzz/run.sh [seconds per program (300)] [programs at a time (3)] [program names...]
# ORVA_FUZZ_BUILD_DIR chooses the build folder; ORVA_FUZZ_RUN_DIR the run folder (a new one under
# TMPDIR by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORVA_FUZZ_BUILD_DIR:-build/fuzz}
seconds=${1:-300}
parallel=${2:-3}
shift $(( $# < 2 ? $# : 2 ))
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(find "$build" -maxdepth 4 -type f -perm -u+x -name '*_fuzz' -printf '%f\n' | sort -u)
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz/run.sh: no fuzz program in $build (run fuzz/build.sh first)" >&2
  exit 1
fi
run=${ORVA_FUZZ_RUN_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/orva-fuzz-run.XXXXXX")}
mkdir -p "$run"
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:fast_unwind_on_malloc=0
echo "Running ${#targets[@]} fuzz programs for ${seconds} s each, ${parallel} at a time, in $run"

one() {
  local name=$1 program component
  program=$(find "$build" -maxdepth 4 -type f -name "$name" | head -n 1)
  component=${name%_fuzz}
  mkdir -p "$run/$name/corpus" "$run/$name/found"
  cp -r "fuzz/corpus/$component/." "$run/$name/corpus/"
  # Each program works in a temporary folder of its own, removed with the run.
  mkdir -p "$run/$name/tmp"
  TMPDIR="$run/$name/tmp" "$program" "$run/$name/corpus" -max_total_time="$seconds" -timeout=25 \
    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$run/$name/found/" \
    > "$run/$name/log" 2>&1 || true
  rm -rf "$run/$name/tmp"
}
export -f one
export build run seconds
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'one "$@"' _ {}

status=0
printf '%-24s %12s %8s %8s  %s\n' program executions cov ft found
for name in "${targets[@]}"; do
  log="$run/$name/log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | grep -E 'cov: [0-9]+' | tail -n 1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<< "$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<< "$last")
  found=$(find "$run/$name/found" -type f -printf '%f ' 2>/dev/null)
  [ -n "$found" ] && status=1
  printf '%-24s %12s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${found:-none}"
done
exit $status
