#!/usr/bin/env bash
# Ctrl-C typed in a terminal stops the Windows finder (run under Wine) at a
# word: exit status 130, the reason on standard error, and a dictionary of
# complete pairs. Wine turns the key into the console's CTRL_C_EVENT.
#   wine_interrupt_test.sh RUNESCAN_EXE
set -euo pipefail
runescan=$1

for tool in tmux wine truncate; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done

work=$(mktemp -d)
socket="rune-wine-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# 64 GiB, sparse, with the word "Word" in UTF-16 every 16 MiB for the
# first 2 GiB: words keep coming long after the key is pressed.
truncate -s 64G long.exe
for i in $(seq 0 127); do
  printf 'W\0o\0r\0d\0\0\0' | dd of=long.exe bs=1 seek=$((11000 + i * 16777216)) conv=notrunc status=none
done

tmux -u -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work'; WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all LANG=C.UTF-8 wine '$runescan' long.exe out.dic 2>err.txt; echo \$? > status.txt; sleep 60"
# Pressed once the screen counts words (the pairs are still in the buffer).
for _ in $(seq 600); do
  tmux -u -L "$socket" capture-pane -p -t 0 | grep -q '找到 [0-9]' && break
  sleep 0.05
done
tmux -L "$socket" send-keys -t 0 C-c
for _ in $(seq 200); do
  [ -s status.txt ] && break
  sleep 0.05
done

failures=0
expect() { # WHAT EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
expect "exit status" 130 "$(cat status.txt 2>/dev/null)"
expect "standard error" "runescan: interrupted by Ctrl-C" "$(tr -d '\r' < err.txt)"
printf 'Glimmerand-LONG.EXE \xa6\x72\xa8\xe5\xc0\xc9\r\n' > header
size=$(stat -c %s header)
head -c "$size" out.dic > got-header
expect "header" "" "$(cmp got-header header 2>&1)"
# After the header, nothing but complete pairs of "Word".
tail -c +$((size + 1)) out.dic > body
pairs=$(($(stat -c %s body) / 12))
: > expected-body
for _ in $(seq "$pairs"); do printf 'Word\r\nWord\r\n' >> expected-body; done
expect "only complete pairs" "" "$(cmp body expected-body 2>&1)"
[ "$pairs" -gt 0 ] || { echo "FAILED: no pairs written"; failures=$((failures + 1)); }

# Standard output a pipe that nobody reads (its reader ignores Ctrl-C and
# sleeps): the stop does not wait for the reader. 20 000 words first, whose
# progress lines fill the pipe, then 64 GiB to go.
for _ in $(seq 20000); do printf 'W\0o\0r\0d\0\0\0\0\0\0\0\0\0\0\0'; done > block
cp long.exe dense.exe
dd if=block of=dense.exe bs=64k seek=11000 oflag=seek_bytes conv=notrunc status=none
tmux -L "$socket" kill-server 2>/dev/null || true
tmux -u -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work'; (WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all LANG=C.UTF-8 wine '$runescan' dense.exe dense.dic 2>err2.txt; echo \$? > status2.txt) | (trap '' INT; sleep 60)"
sleep 4
tmux -L "$socket" send-keys -t 0 C-c
for _ in $(seq 100); do
  [ -s status2.txt ] && break
  sleep 0.05
done
expect "stopped within 5 s with output to an unread pipe" 130 "$(cat status2.txt 2>/dev/null)"
exit $((failures > 0))
