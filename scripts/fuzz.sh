#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for SECONDS (default 10)
# from a copy of its seed corpus, so the committed corpus stays as it is.
#   ./scripts/fuzz.sh          short run, as CI does
#   ./scripts/fuzz.sh 600      ten minutes a target
set -euo pipefail
seconds=${1:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in scanner dictionary_reader command_line screen; do
  mkdir -p "$work/$target"
  cp "fuzz/corpus/$target/"* "$work/$target/"
  echo "fuzzing $target for ${seconds}s"
  (cd "$work" && "$root/build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 \
     -print_final_stats=0 "$work/$target" 2>&1 | tail -n 2)
done
