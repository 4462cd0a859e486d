#!/usr/bin/env bash
# Runs both tools inside a real terminal (tmux, 80x25, UTF-8) and compares
# the captured screen, its colours and the shell prompt afterwards with the
# screen the tools must show.
#   screen_test.sh RUNESCAN RUNEMAP MAKE_SAMPLE WEB_ADDRESS
set -euo pipefail
runescan=$1 runemap=$2 make_sample=$3 web=$4

if ! command -v tmux >/dev/null; then
  echo "tmux is not installed: skipped"
  exit 77
fi

work=$(mktemp -d)
sockets=()
socket=
# The terminal starts from a clean environment of its own, whatever the
# caller's (CTest, CI, or a terminal of the user's).
tmux_command=(env -i PATH=/usr/bin:/bin HOME="$work" TERM=xterm-256color LANG=C.UTF-8 tmux -u)
tmux() { "${tmux_command[@]}" "$@"; }
cleanup() {
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
"$make_sample" sample.exe
printf 'Glimmerand-SAMPLE.EXE\r\nOpen File\r\n\xb6\x7d\xb1\xd2\xc0\xc9\xae\xd7\r\n' > DICTION.TXT
head -c 100 /dev/zero > tiny.exe

failures=0
passes=0
# Starts a shell in a fresh terminal of the given size and locale.
start_terminal() { # COLUMNS ROWS LANG
  [ -z "$socket" ] || tmux -L "$socket" kill-server 2>/dev/null || true
  # A server of its own for every terminal: a new one on the old socket
  # could meet the old server still shutting down.
  socket="rune-screen-$$-${#sockets[@]}"
  sockets+=("$socket")
  tmux -L "$socket" -f /dev/null new-session -d -x "$1" -y "$2" \
    "env -i PATH=/usr/bin:/bin LANG=$3 TERM=screen PS1='\$ ' bash --norc --noprofile"
  tmux -L "$socket" set-option -g status off >/dev/null
  tmux -L "$socket" resize-window -x "$1" -y "$2" 2>/dev/null || true
  sleep 0.2
}
# Types the command, waits for it to end and for the prompt after it.
run_in_terminal() { # COMMAND
  tmux -L "$socket" send-keys -t 0 -l "cd '$work'; clear; $1; tmux -L $socket wait-for -S ran"
  tmux -L "$socket" send-keys -t 0 Enter
  timeout 60 "${tmux_command[@]}" -L "$socket" wait-for ran
  # Then the prompt: the row under the cursor starts with it.
  for _ in $(seq 100); do
    local y
    y=$(tmux -L "$socket" display -p -t 0 '#{cursor_y}')
    if tmux -L "$socket" capture-pane -p -t 0 | sed -n "$((y + 1))p" | grep -q '^\$'; then break; fi
    sleep 0.05
  done
}
capture() { tmux -L "$socket" capture-pane -p -t 0 "$@" | sed -e 's/[[:space:]]*$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
check() { # NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") || true
  fi
}
row() { sed -n "$1p"; }

banner() { # TOOL
  echo
  echo "    Glimmerand"
  if [ "$1" = map ]; then
    echo "    作者: Vesketh    版本: V.1.01 標準版"
  else
    echo "    作者: Vesketh    版本: V.1.0標準版"
  fi
  echo "        網址: $web"
  echo
  if [ "$1" = map ]; then echo "        執行檔字元尋找 & 字元翻譯 工具"; else echo "        執行檔字元尋找工具"; fi
  echo
  echo
}

# A translator run that finds words.
start_terminal 80 25 C.UTF-8
# (Its numbers line goes to a file here; the finder's stand under its screens.)
run_in_terminal "$runemap sample.exe out.dic 2>map.err"
expected="$(banner map
echo " 開始讀取 翻譯詞庫 [DICTION.TXT] ..."
echo " 開始讀取 SAMPLE.EXE檔 . . ."
echo " 開始搜尋字元 . . ."
echo
echo
echo "目前已經找到 21 句字元"
echo " 總共找到 21 句字元"
echo " 程式執行完畢 !"
echo '$')"
translator_screen=$expected
check "translator screen" "$expected" "$(capture)"
colours=$(tmux -L "$socket" capture-pane -p -e -t 0)
check "title bar bright white on blue from column 1" "$(printf '\e[97m\e[44m    Glimmerand')" \
  "$(printf '%s\n' "$colours" | row 2 | cut -c1-24)"
check "text bright white on black" "$(printf '\e[97m    ')" "$(printf '%s\n' "$colours" | row 3 | cut -c1-9)"
check "prompt in the terminal's own colours" "$(printf '\e[39m\e[49m$')" "$(printf '%s\n' "$colours" | row 17 | cut -c1-11)"
check "cursor on the row after the done line" "16" "$(tmux -L "$socket" display -p -t 0 '#{cursor_y}')"
check "translator numbers line" \
  "runemap: 21 pairs in OUT.DIC, 21 words: 0 translated, 21 new" \
  "$(cat map.err)"

# A finder run that finds words, one that finds none.
run_in_terminal "$runescan sample.exe out.dic"
expected="$(banner scan
echo " 開始讀取 SAMPLE.EXE檔 . . ."
echo "開始搜尋字元 . . ."
echo
echo
echo
echo "目前已經找到 13 句字元"
echo "總共找到 13 句字元"
echo "程式執行完畢 !"
echo "runescan: 13 pairs in OUT.DIC, 13 words"
echo '$')"
check "finder screen" "$expected" "$(capture)"

run_in_terminal "$runescan tiny.exe out.dic"
expected="$(banner scan
echo " 開始讀取 TINY.EXE檔 . . ."
echo "開始搜尋字元 . . ."
echo "總共找到 0 句字元"
echo "程式執行完畢 !"
echo "runescan: 0 pairs in OUT.DIC, 0 words"
echo '$')"
check "finder screen without words" "$expected" "$(capture)"

# TERM=dumb: the same text as a plain stream; NO_COLOR: the same screen
# without colours.
# (A dumb terminal is never cleared: what was there stays above.)
run_in_terminal "echo before; TERM=dumb $runescan tiny.exe out.dic"
check "dumb terminal stream" "$(printf 'before\n%s' "$expected")" "$(capture)"
run_in_terminal "NO_COLOR=1 $runescan tiny.exe out.dic"
check "no colour screen" "$expected" "$(capture)"
check "no colour sequences" "0" "$(tmux -L "$socket" capture-pane -p -e -t 0 | grep -c $'\e\[44m' || true)"

# Usage end and failure end.
run_in_terminal "$runemap"
expected="$(banner map
echo
echo " 語法:"
echo
echo "  RUNEMAP   [EXE檔 或 DLL檔]   [字典檔]"
echo "runemap: two names are needed: runemap EXE-or-DLL DICTIONARY"
echo '$')"
check "usage screen" "$expected" "$(capture)"

run_in_terminal "$runescan missing.exe out.dic"
expected="$(banner scan
echo " 開始讀取 MISSING.EXE檔 . . ."
echo "ERROR :"
echo "程 式 執 行 失 敗 !"
echo "runescan: no such input file MISSING.EXE"
echo '$')"
check "failure screen" "$expected" "$(capture)"

# A long input name wraps to the next row, "檔 . . ." after it.
long=$(printf 'n%.0s' $(seq 71))
cp tiny.exe "$long"
run_in_terminal "$runescan $long out.dic"
expected="$(banner scan
echo " 開始讀取"
echo "${long^^}檔 . . ."
echo "開始搜尋字元 . . ."
echo "總共找到 0 句字元"
echo "程式執行完畢 !"
echo "runescan: 0 pairs in OUT.DIC, 0 words"
echo '$')"
check "long name screen" "$expected" "$(capture)"

# Control bytes in a name are drawn as glyphs and do not drive the terminal.
cp tiny.exe "$(printf 'a\033[2Jb\007.exe')"
run_in_terminal "$runescan \$'a\\e[2Jb\\a.exe' out.dic"
expected="$(banner scan
echo " 開始讀取 A␛[2JB␇.EXE檔 . . ."
echo "開始搜尋字元 . . ."
echo "總共找到 0 句字元"
echo "程式執行完畢 !"
echo "runescan: 0 pairs in OUT.DIC, 0 words"
echo '$')"
check "control bytes shown as glyphs" "$expected" "$(capture)"

# A locale that is not UTF-8 gets question marks for the Chinese texts.
start_terminal 80 25 C
run_in_terminal "$runescan tiny.exe out.dic"
expected="$(echo
echo "    Glimmerand"
echo "    ????: Vesketh    ????: V.1.0??????"
echo "        ????: $web"
echo
echo "        ??????????????????"
echo
echo
echo " ???????? TINY.EXE?? . . ."
echo "???????????? . . ."
echo "???????? 0 ??????"
echo "???????????? !"
echo "runescan: 0 pairs in OUT.DIC, 0 words"
echo '$')"
check "ASCII locale screen" "$expected" "$(capture)"

# A short, narrow terminal shows the rows up to the cursor, cut at its width.
start_terminal 40 12 C.UTF-8
run_in_terminal "$runemap sample.exe out.dic 2>/dev/null"
# Rows 6 to 17 of the full screen: the 12 rows that end with the prompt.
check "short narrow terminal" "$(printf '%s\n' "$translator_screen" | sed -n 6,17p)" "$(capture)"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
