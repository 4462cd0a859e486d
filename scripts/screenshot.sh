#!/usr/bin/env bash
# Makes docs/translator-screen.png from a real capture: builds the tools,
# runs runemap on the bundled sample inside tmux (80x25, UTF-8) and renders
# what the terminal shows. Needs tmux, python3-pil and fonts-wqy-zenhei
# (Debian packages).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target runemap make_sample >/dev/null
work=$(mktemp -d)
socket="rune-shot-$$"
tmux_command=(env -i PATH=/usr/bin:/bin HOME="$work" TERM=xterm-256color LANG=C.UTF-8 tmux -u -L "$socket" -f /dev/null)
trap '"${tmux_command[@]}" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
"$root/build/default/tools/make_sample" notepad.exe
# A small master: two translated entries.
printf 'Glimmerand-NOTEPAD.EXE \xa6\x72\xa8\xe5\xc0\xc9\r\nExit\r\n\xb5\xb2\xa7\xf4\r\nCancel\r\n\xa8\xfa\xae\xf8\r\n' > DICTION.TXT
"${tmux_command[@]}" new-session -d -x 80 -y 25 "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=screen PS1='\$ ' bash --norc --noprofile"
"${tmux_command[@]}" set-option -g status off >/dev/null
sleep 0.3
"${tmux_command[@]}" send-keys -t 0 -l "clear; $root/build/default/translator/runemap notepad.exe note.dic; tmux -L $socket wait-for -S ran"
"${tmux_command[@]}" send-keys -t 0 Enter
timeout 60 "${tmux_command[@]}" wait-for ran
sleep 0.5
"${tmux_command[@]}" capture-pane -p -e -N -t 0 > capture.txt 2>/dev/null || "${tmux_command[@]}" capture-pane -p -e -t 0 > capture.txt
/usr/bin/python3 "$root/scripts/render_screen.py" capture.txt "$root/docs/translator-screen.png"
echo "wrote docs/translator-screen.png"
