#!/usr/bin/env bash
# Makes core/base/cp950_table.inc anew from Windows' own code page functions,
# run under Wine in a prefix of its own. Needs g++-mingw-w64-x86-64-posix and
# wine. The tests check the table against the converters of both platforms.
set -euo pipefail
cd "$(dirname "$0")/.."
work=build/cp950
mkdir -p "$work"
x86_64-w64-mingw32-g++-posix -O2 -static -o "$work/cp950_dump.exe" tools/cp950/cp950_dump.cpp
export WINEPREFIX="$PWD/$work/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine "$work/cp950_dump.exe" | tr -d '\r' > "$work/cp950.txt"
python3 scripts/cp950_table.py "$work/cp950.txt" core/base/cp950_table.inc
