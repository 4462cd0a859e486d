#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for SECONDS (default 10)
# from a copy of its seed corpus, so the committed corpus stays as it is.
# A target that fails keeps its crash input and full log in
# build/fuzz/findings/<target>/, and the script fails.
#   ./scripts/fuzz.sh          short run, as CI does
#   ./scripts/fuzz.sh 600      ten minutes a target
set -euo pipefail
seconds=${1:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
echo "building the fuzz targets (clang)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$root/build/fuzz/findings"
failed=0
for target in scanner dictionary_reader command_line screen master_parts merge_input po_input po_catalog resources; do
  mkdir -p "$work/$target/corpus"
  cp "fuzz/corpus/$target/"* "$work/$target/corpus/"
  echo "fuzzing $target for ${seconds}s"
  if (cd "$work/$target" && "$root/build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 \
        -print_final_stats=0 -artifact_prefix="$work/$target/" corpus > log.txt 2>&1); then
    tail -n 2 "$work/$target/log.txt"
  else
    failed=1
    rm -rf "${findings:?}/$target"
    mkdir -p "$findings/$target"
    cp "$work/$target/log.txt" "$work/$target"/crash-* "$work/$target"/leak-* "$work/$target"/timeout-* \
       "$findings/$target/" 2>/dev/null || true
    echo "FAILED: $target; crash input and log kept in $findings/$target:" >&2
    ls "$findings/$target" >&2
    grep -m 5 -E "ERROR|SUMMARY|Test unit written" "$work/$target/log.txt" >&2 || true
  fi
done
exit "$failed"
