#!/usr/bin/env bash
# The benchmark: makes its own deterministic inputs, then measures side by
# side on the same files, in the page cache:
# - an executable of MIB MiB (default 512) with about 200 UTF-16 strings a
#   MiB, as real DLLs have: runescan (default threads and one thread, each
#   with a fresh dictionary name and with its previous dictionary there,
#   and two threads on two processors),
#   runemap with a master of 200 000 and of 2 000 000 lines, GNU strings
#   -el, and a plain sequential read (dd bs=1M);
# - where the machine has Wine, its DLLs and programs joined into one file
#   (about 610 MB, and far more words a MiB): runescan the same four ways;
# - an executable of MIB / 4 MiB that is nearly all UTF-16 text (20 000
#   strings a MiB): runescan against dd, and runemap's peak memory on it;
# - runemap's peak memory with a master of 64 MiB of short lines, and
#   runemap on one thread with 2 000 000 lines against a header-only master;
# - runepo of dictionaries of 0.5 and 2 million lines against msgcat of
#   the PO files it writes, runemerge of 40 000 pairs into masters of about
#   40 and 160 MiB against a synced copy (dd conv=fsync), runepatch of
#   Wine's shell32.dll against cp, where the machine has it (BENCH_LARGE=1
#   adds 8 million lines and 640 MiB).
# Prints wall time, throughput and peak resident memory, then the ratios;
# fails when one thread and the default give different dictionaries or
# output (runescan on both inputs, runemap with 2 000 000 lines).
#   ./scripts/bench.sh [MIB]
set -euo pipefail
mib=${1:-512}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bin="$root/build/bench"
make_input="$bin/bench/make_bench_input"
data="$bin/data"
mkdir -p "$data"/{m200k,m2m,short,none,po,merge}
cd "$data"
text_mib=$(( mib / 4 > 0 ? mib / 4 : 1 ))
[ -f "dll-$mib.exe" ] || "$make_input" exe "dll-$mib.exe" "$mib" 200
[ -f "text-$text_mib.exe" ] || "$make_input" exe "text-$text_mib.exe" "$text_mib" 20000
[ -f m200k/DICTION.TXT ] || "$make_input" master m200k/DICTION.TXT 200001
[ -f m2m/DICTION.TXT ] || "$make_input" master m2m/DICTION.TXT 2000001
[ -f short/DICTION.TXT ] || "$make_input" short-master short/DICTION.TXT 64
printf 'Glimmerand-BENCH.EXE\r\n' > none/DICTION.TXT
for dir in . m200k m2m short none; do
  ln -sf "$data/dll-$mib.exe" "$dir/bench.exe"
done
ln -sf "$data/text-$text_mib.exe" text.exe
ln -sf "$data/text-$text_mib.exe" m200k/text.exe
# Warm the page cache for every contender alike.
cat "dll-$mib.exe" "text-$text_mib.exe" ./*/DICTION.TXT > /dev/null

# Each contender runs $repeats times; the fastest wall time and the largest
# peak memory are kept, which filters out the noise of a shared machine.
# $before, when set, runs in the directory before each time (untimed).
repeats=5
declare -A seconds memory
run() { # NAME DIRECTORY COMMAND...
  local name=$1 dir=$2 s m
  shift 2
  seconds[$name]=999999
  memory[$name]=0
  for _ in $(seq "$repeats"); do
    if [ -n "${before:-}" ]; then (cd "$dir" && eval "$before"); fi
    # The last run's dictionary goes before the clock starts: translated, it
    # would be kept as a backup first, which is no part of the scan.
    case "${*: -1}" in *.dic) rm -f "$dir/$(echo "${*: -1}" | tr a-z A-Z)" ;; esac
    # A program that fails is reported, not timed.
    if ! read -r s m < <(cd "$dir" && "$bin/bench/measure" "$data/$name.out" "$@" 2>"$data/$name.err" || echo fail); then
      s=fail
    fi
    if [ "$s" = fail ] || [ -z "${m:-}" ]; then
      echo "bench: $name failed: $*" >&2
      cat "$data/$name.err" >&2
      exit 1
    fi
    seconds[$name]=$(awk -v a="${seconds[$name]}" -v b="$s" 'BEGIN { print (b < a ? b : a) }')
    memory[$name]=$(( m > memory[$name] ? m : memory[$name] ))
  done
}
run runescan . "$bin/finder/runescan" bench.exe scan.dic
run runescan-1 . env RUNE_THREADS=1 "$bin/finder/runescan" bench.exe scan1.dic
# With the previous run's dictionary there (a name the run does not remove
# first), made by an untimed run before.
"$bin/finder/runescan" bench.exe AGAIN.DIC > /dev/null 2>&1
cp AGAIN.DIC AGAIN1.DIC
run runescan-again . "$bin/finder/runescan" bench.exe AGAIN.DIC
run runescan-1-again . env RUNE_THREADS=1 "$bin/finder/runescan" bench.exe AGAIN1.DIC
# As a machine of two processors runs it, where taskset can say so.
two_processors=
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
  two_processors=1
  run runescan-2cpu . taskset -c 0,1 env RUNE_THREADS=2 "$bin/finder/runescan" bench.exe scan2.dic
fi
run runemap-200k m200k "$bin/translator/runemap" bench.exe map.dic
run runemap-2m m2m "$bin/translator/runemap" bench.exe map.dic
run runemap-short short "$bin/translator/runemap" bench.exe map.dic
run runemap-1-2m m2m env RUNE_THREADS=1 "$bin/translator/runemap" bench.exe map.dic
run runemap-1-none none env RUNE_THREADS=1 "$bin/translator/runemap" bench.exe map.dic
run strings . strings -el bench.exe
run read . dd if=bench.exe of=/dev/null bs=1M status=none
run text-runescan . "$bin/finder/runescan" text.exe text.dic
run text-runescan-1 . env RUNE_THREADS=1 "$bin/finder/runescan" text.exe text1.dic
run text-read . dd if=text.exe of=/dev/null bs=1M status=none
run text-runemap m200k "$bin/translator/runemap" text.exe text.dic
wine_programs=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
wine_root=$(dirname "$wine_programs")
if [ -d "$wine_programs" ]; then
  [ -f wine.exe ] || find "$wine_root" -type f \( -name '*.dll' -o -name '*.exe' \) | LC_ALL=C sort | xargs cat > wine.exe
  cat wine.exe > /dev/null
  run wine-runescan . "$bin/finder/runescan" wine.exe wine.dic
  run wine-runescan-1 . env RUNE_THREADS=1 "$bin/finder/runescan" wine.exe wine1.dic
  "$bin/finder/runescan" wine.exe WINEAGN.DIC > /dev/null 2>&1
  cp WINEAGN.DIC WINEAGN1.DIC
  run wine-runescan-again . "$bin/finder/runescan" wine.exe WINEAGN.DIC
  run wine-runescan-1-again . env RUNE_THREADS=1 "$bin/finder/runescan" wine.exe WINEAGN1.DIC
  if [ -n "$two_processors" ]; then
    run wine-runescan-2cpu . taskset -c 0,1 env RUNE_THREADS=2 "$bin/finder/runescan" wine.exe wine2.dic
  fi
  run wine-read . dd if=wine.exe of=/dev/null bs=1M status=none
  cmp -s WINE.DIC WINE1.DIC && cmp -s WINE.DIC WINEAGN.DIC && { [ -z "$two_processors" ] || cmp -s WINE.DIC WINE2.DIC; } ||
    { echo "bench: runescan's dictionaries of Wine's files differ" >&2; exit 1; }
fi
# runemap with one thread, once, untimed: the same dictionary and output.
(cd m2m && RUNE_THREADS=1 "$bin/translator/runemap" bench.exe map1.dic > "$data/runemap-1.out" 2>/dev/null)
cmp -s SCAN.DIC SCAN1.DIC && cmp -s TEXT.DIC TEXT1.DIC && cmp -s runescan.out runescan-1.out &&
  cmp -s m2m/MAP.DIC m2m/MAP1.DIC && cmp -s runemap-2m.out runemap-1.out &&
  { [ -z "$two_processors" ] || cmp -s SCAN.DIC SCAN2.DIC; } ||
  { echo "bench: the dictionaries or the output differ between the thread counts" >&2; exit 1; }

count_pairs() { echo $(( ($(grep -c $'\r' "$1") - 1) / 2 )); }
bytes=$(stat -L -c %s bench.exe)
text_bytes=$(stat -L -c %s text.exe)
echo "fastest of $repeats runs each; $(nproc) processor threads"
echo "input: $bytes bytes ($mib MiB), $(count_pairs SCAN.DIC) words for runescan;" \
  "text input: $text_bytes bytes, $(count_pairs TEXT.DIC) words"
printf '%-16s %10s %10s %10s\n' run seconds MiB/s "peak KiB"
for name in runescan runescan-1 runemap-200k runemap-2m runemap-short strings read text-runescan text-runescan-1 text-read \
  text-runemap; do
  size=$bytes
  [[ $name == text-* ]] && size=$text_bytes
  printf '%-16s %10s %10s %10s\n' "$name" "${seconds[$name]}" \
    "$(awk -v b="$size" -v s="${seconds[$name]}" 'BEGIN { printf "%.0f", b / 1048576 / s }')" "${memory[$name]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
budget() { echo $(( 16384 + 3 * $(stat -c %s "$1/DICTION.TXT") / 1024 )); }
echo "runescan / read               (at most 0.45): $(ratio "${seconds[runescan]}" "${seconds[read]}")"
echo "  previous dictionary there    (at most 0.45): $(ratio "${seconds[runescan-again]}" "${seconds[read]}")"
echo "runescan, 1 thread / read     (at most 1.5):  $(ratio "${seconds[runescan-1]}" "${seconds[read]}")"
echo "  previous dictionary there    (at most 1.5):  $(ratio "${seconds[runescan-1-again]}" "${seconds[read]}")"
[ -n "$two_processors" ] &&
  echo "runescan, 2 threads on 2 processors / read (at most 1.5): $(ratio "${seconds[runescan-2cpu]}" "${seconds[read]}")"
if [ -n "${seconds[wine-read]:-}" ]; then
  echo "Wine's files joined, $(stat -c %s wine.exe) bytes, $(count_pairs WINE.DIC) words, read in ${seconds[wine-read]} s:"
  echo "  runescan / read                          $(ratio "${seconds[wine-runescan]}" "${seconds[wine-read]}")" \
    "(previous dictionary there $(ratio "${seconds[wine-runescan-again]}" "${seconds[wine-read]}"))"
  echo "  runescan, 1 thread / read                $(ratio "${seconds[wine-runescan-1]}" "${seconds[wine-read]}")" \
    "(previous dictionary there $(ratio "${seconds[wine-runescan-1-again]}" "${seconds[wine-read]}"))"
  [ -n "$two_processors" ] &&
    echo "  runescan, 2 threads on 2 processors / read $(ratio "${seconds[wine-runescan-2cpu]}" "${seconds[wine-read]}")"
  echo "  peak KiB: ${memory[wine-runescan]}, one thread ${memory[wine-runescan-1]}"
fi
echo "runemap 200 000 / runescan    (at most 1.2):  $(ratio "${seconds[runemap-200k]}" "${seconds[runescan]}")"
echo "runemap 2 000 000 / runescan  (at most 1.5):  $(ratio "${seconds[runemap-2m]}" "${seconds[runescan]}")"
echo "strings / runescan:                           $(ratio "${seconds[strings]}" "${seconds[runescan]}")"
echo "text: runescan / read:                        $(ratio "${seconds[text-runescan]}" "${seconds[text-read]}")"
echo "text: runescan, 1 thread / read:              $(ratio "${seconds[text-runescan-1]}" "${seconds[text-read]}")"
echo "peak KiB against the budget (16 MiB, + 3 x the master for runemap):"
echo "  runescan ${memory[runescan]} of 16384, text ${memory[text-runescan]}; runemap: 200 000 lines" \
  "${memory[runemap-200k]} of $(budget m200k), text ${memory[text-runemap]}; 2 000 000 lines ${memory[runemap-2m]}" \
  "of $(budget m2m); short lines ${memory[runemap-short]} of $(budget short)"

# The helper programs against their references, each at two sizes (4x
# apart; BENCH_LARGE=1 adds the 16x size): runepo of a dictionary against
# msgcat of the PO file it writes, and runemerge of 40 000 pairs into a
# master against a synced copy of the master.
repeats=3
po_sizes="500001 2000001"
merge_lines="3300001 13200001" # about 40 and 160 MiB
if [ "${BENCH_LARGE:-}" = 1 ]; then po_sizes="$po_sizes 8000001"; merge_lines="$merge_lines 52800001"; fi
for n in $po_sizes; do
  [ -f "po/W$n.DIC" ] || "$make_input" master "po/W$n.DIC" "$n"
  before="rm -f W$n.PO W$n.PO.BAK"
  run "runepo-$n" po "$bin/exporter/runepo" "W$n.DIC"
  before=
  run "msgcat-$n" po msgcat -o "cat-$n.po" "W$n.PO"
done
[ -f merge/NEW.DIC ] || { "$make_input" master merge/pairs.txt 500001 && head -n 80001 merge/pairs.txt |
  sed '1s/BENCH/NEW/' > merge/NEW.DIC && rm merge/pairs.txt; }
for n in $merge_lines; do
  [ -f "merge/master-$n.txt" ] || "$make_input" master "merge/master-$n.txt" "$n"
  cat "merge/master-$n.txt" > /dev/null
  before="cp master-$n.txt DICTION.TXT && rm -f DICTION.BAK && sync"
  run "runemerge-$n" merge "$bin/merger/runemerge" NEW.DIC
  before="rm -f copy.txt && sync"
  run "copy-$n" merge dd "if=master-$n.txt" of=copy.txt bs=1M conv=fsync status=none
  before=
done
if [ -f "$wine_programs/shell32.dll" ]; then
  printf 'Glimmerand-SHELL32.DLL\r\nOpen\r\n\xB6\x7D\xB1\xD2\r\nFile\r\n\xC0\xC9\xAE\xD7\r\n' > merge/SHELL.DIC
  before="rm -f out.dll"
  run runepatch merge "$bin/patcher/runepatch" "$wine_programs/shell32.dll" SHELL.DIC out.dll
  run copy-shell32 merge cp "$wine_programs/shell32.dll" out.dll
  before=
fi
pair() { # NAME REFERENCE
  printf '%-22s %8s s %9s KiB   %-16s %8s s   %5s\n' "$1" "${seconds[$1]}" "${memory[$1]}" "$2" "${seconds[$2]}" \
    "$(ratio "${seconds[$1]}" "${seconds[$2]}")"
}
echo "helper programs (fastest of $repeats runs), against their references:"
for n in $po_sizes; do
  pair "runepo-$n" "msgcat-$n"
  echo "  dictionary $(stat -c %s "po/W$n.DIC") bytes: peak memory $(ratio "${memory[runepo-$n]}" \
    "$(( $(stat -c %s "po/W$n.DIC") / 1024 ))") x its size"
done
for n in $merge_lines; do pair "runemerge-$n" "copy-$n"; done
[ -n "${seconds[runepatch]:-}" ] && pair runepatch copy-shell32
echo "runemap, 1 thread, 2 000 000 lines / header only:  $(ratio "${seconds[runemap-1-2m]}" "${seconds[runemap-1-none]}")"

# The preview pages of Wine's own programs, where this machine has them (a
# figure, not a test; the aim is well under a second each).
if [ -x "$bin/viewer/runeview" ] && [ -d "$wine_programs" ]; then
  printf 'Glimmerand-VIEW\r\n' > DICTION.TXT
  for program in notepad.exe wordpad.exe shell32.dll; do
    [ -f "$wine_programs/$program" ] || continue
    start=$(date +%s.%N)
    "$bin/viewer/runeview" "$wine_programs/$program" DICTION.TXT "$program.html" 2>/dev/null
    echo "runeview $program: $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }') s"
  done
fi
