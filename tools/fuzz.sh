#!/usr/bin/env bash
# Fuzzes every parser for a short while: builds the fuzz targets (clang, libFuzzer, address
# and undefined-behaviour sanitizers; `cmake --preset fuzz`), replays their seeds and the
# inputs that once crashed them, then runs each from a scratch copy of its seeds, so that
# what the run adds to the corpus stays out of the tree. Fails on the first crash or broken
# property, and keeps the input that caused it in build/fuzz/findings.
#
#   tools/fuzz.sh              every target, QELMAR_FUZZ_SECONDS (default 7) seconds each
#   tools/fuzz.sh settings     only the named targets
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${QELMAR_FUZZ_SECONDS:-7}
all=(settings hotkey versionblock elfsection archive entryname checkreply)
targets=("${@:-${all[@]}}")

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz

findings="$PWD/build/fuzz/findings"
# In memory where there is room: the archive target writes every entry it extracts, and
# on a disk each rename waits for the folder to be flushed.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/tmp" "$findings/$t"
  cp -r tests/fuzz/corpus/"$t"/. build/fuzz/seeds/"$t"/. "$work/$t/corpus/"
  extra=()
  case "$t" in
    archive) extra=(-max_len=4096) ;;   # every input is extracted to disk
  esac
  if TMPDIR="$work/$t/tmp" build/fuzz/bin/fuzz_"$t" "$work/$t/corpus" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/$t/" -print_final_stats=1 "${extra[@]}" \
      >"$work/$t/log" 2>&1; then
    echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t/log" |
                     grep -o '[0-9]*$') inputs, no crash"
  else
    echo "fuzz $t: FAILED" >&2
    tail -n 40 "$work/$t/log" >&2
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs in $findings)" >&2
  exit 1
fi
echo "Fuzzing passed: ${targets[*]}"
