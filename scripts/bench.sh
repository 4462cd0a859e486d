#!/usr/bin/env bash
# The benchmark: makes its own deterministic input (an executable-like file
# of MIB MiB, default 512, and a master dictionary of 200 001 lines whose
# words occur in it), then measures side by side on the same files:
# runescan, runemap, GNU strings -el, and a plain sequential read (dd).
# Prints wall time, throughput and peak resident memory, then the ratios.
#   ./scripts/bench.sh [MIB]
set -euo pipefail
mib=${1:-512}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bin="$root/build/bench"
data="$bin/data"
mkdir -p "$data"
cd "$data"
if [ ! -f "bench-$mib.exe" ]; then
  "$bin/bench/make_bench_input" "bench-$mib.exe" DICTION.TXT "$mib"
fi
cp -f "bench-$mib.exe" bench.exe
bytes=$(stat -c %s bench.exe)
master_bytes=$(stat -c %s DICTION.TXT)
cat bench.exe DICTION.TXT > /dev/null # warm the page cache for every contender alike

# Each contender runs $repeats times; the fastest wall time and the largest
# peak memory are kept, which filters out the noise of a shared machine.
repeats=3
declare -A seconds memory
run() { # NAME OUTPUT COMMAND...
  local name=$1 output=$2 s m
  shift 2
  seconds[$name]=999999
  memory[$name]=0
  for _ in $(seq "$repeats"); do
    # A program that fails is reported, not timed.
    if ! read -r s m < <("$bin/bench/measure" "$output" "$@" 2>"$name.err" || echo fail); then s=fail; fi
    if [ "$s" = fail ] || [ -z "${m:-}" ]; then
      echo "bench: $name failed: $*" >&2
      cat "$name.err" >&2
      exit 1
    fi
    seconds[$name]=$(awk -v a="${seconds[$name]}" -v b="$s" 'BEGIN { print (b < a ? b : a) }')
    memory[$name]=$(( m > memory[$name] ? m : memory[$name] ))
  done
}
run runescan scan.out "$bin/finder/runescan" bench.exe scan.dic
run runemap map.out "$bin/translator/runemap" bench.exe map.dic
run strings strings.out strings -el bench.exe
run read dd.out dd if=bench.exe of=/dev/null bs=64k status=none

echo "fastest of $repeats runs each"
echo "input: $bytes bytes ($mib MiB), master: $master_bytes bytes, $(($(grep -c $'\r' DICTION.TXT))) lines"
echo "words found: runescan $(( ($(grep -c $'\r' SCAN.DIC) - 1) / 2 )), runemap $(( ($(grep -c $'\r' MAP.DIC) - 1) / 2 ))"
printf '%-10s %10s %12s %12s\n' tool seconds MiB/s "peak KiB"
for name in runescan runemap strings read; do
  printf '%-10s %10s %12s %12s\n' "$name" "${seconds[$name]}" \
    "$(awk -v b="$bytes" -v s="${seconds[$name]}" 'BEGIN { printf "%.0f", b / 1048576 / s }')" "${memory[$name]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "strings / runescan (speed-up over strings -el): $(ratio "${seconds[strings]}" "${seconds[runescan]}")"
echo "runescan / read    (times the plain read):     $(ratio "${seconds[runescan]}" "${seconds[read]}")"
echo "runemap / runescan (translator against finder): $(ratio "${seconds[runemap]}" "${seconds[runescan]}")"
echo "runemap peak against 8 MiB + 4 x master:        ${memory[runemap]} KiB of $(( 8192 + 4 * master_bytes / 1024 )) KiB"
