#!/usr/bin/env bash
# Fuzzes one target for a number of minutes: fuzz/run.sh TARGET MINUTES
# TARGET is workbook, csv, numfmt, formula or openformula. Builds the fuzz preset (clang, libFuzzer,
# address and undefined-behaviour sanitizers) first. New inputs go to
# build-fuzz/runs/TARGET/corpus; a crash, leak, hang or memory blow-up is
# written straight into fuzz/regressions/TARGET/, which the normal test run
# replays, so every finding stays a failing test until it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh workbook|csv|numfmt|formula|openformula MINUTES" >&2
  exit 2
fi
target=$1
minutes=$2
case $target in
  workbook) max_len=65536 ;;
  csv) max_len=8192 ;;
  numfmt) max_len=256 ;;
  formula | openformula) max_len=1024 ;;
  *) echo "unknown target '$target' (workbook, csv, numfmt, formula or openformula)" >&2; exit 2 ;;
esac

command -v clang++ >/dev/null || { echo "fuzzing needs clang: run scripts/install-fuzz-deps.sh" >&2; exit 1; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$target"

work=build-fuzz/runs/$target
mkdir -p "$work/corpus" "fuzz/regressions/$target"
dict=()
[ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")

# The targets save through the engine's atomic write, which syncs to disk;
# on a memory file system that costs nothing and fuzzing runs many times faster.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# -timeout: an input taking 10 s is a hang; -rss_limit_mb: a blow-up.
# Keep going after a finding so that one run reports all it can.
exec "build-fuzz/bin/fuzz_$target" "$work/corpus" "fuzz/corpus/$target" "${dict[@]}" \
  -max_total_time=$((minutes * 60)) -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="fuzz/regressions/$target/" -print_final_stats=1 \
  -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
