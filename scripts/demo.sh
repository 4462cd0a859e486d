#!/usr/bin/env bash
# Builds the tools, writes the bundled sample executable and runs the finder
# on it, then shows the dictionary file it wrote (its Big5 header shown as
# UTF-8 where iconv is there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
echo "demo: configuring and building runescan, runemap and the sample (a minute on a fresh clone) ..."
cmake --preset default >/dev/null
cmake --build --preset default --target runescan runemap runemerge make_sample >/dev/null
demo="$root/build/demo"
rm -rf "$demo" && mkdir -p "$demo" && cd "$demo"
echo "demo: writing the sample executable and running: runescan sample.exe sample.dic"
"$root/build/default/tools/make_sample" sample.exe
"$root/build/default/finder/runescan" sample.exe sample.dic || true
echo
echo "--- SAMPLE.DIC (written in $demo) ---"
if command -v iconv >/dev/null && iconv -f BIG5 -t UTF-8 SAMPLE.DIC >/dev/null 2>&1; then
  iconv -f BIG5 -t UTF-8 SAMPLE.DIC | tr -d '\r'
else
  tr -d '\r' < SAMPLE.DIC
fi
