#!/usr/bin/env bash
# Cross-builds the Windows programs and runs the whole suite under Wine:
# `cmake --workflow --preset windows` in a Wine prefix of the build's own.
# Needs g++-mingw-w64-x86-64-posix, mingw-w64-x86-64-dev, googletest and wine.
set -euo pipefail
cd "$(dirname "$0")/.."

export WINEPREFIX="$PWD/build/windows/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installer prompts

if [ ! -d "$WINEPREFIX" ]; then
  echo "windows.sh: making a fresh Wine prefix in $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot --init
  wineserver --wait
  # With Wine's default debugger a crashing test is now and then reported
  # as passed: name one that does not exist, so a crash is a failure.
  key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
  wine reg add "$key" /v Debugger /t REG_SZ /d "no-such-debugger.exe" /f >/dev/null
  wine reg add "$key" /v Auto /t REG_SZ /d 1 /f >/dev/null
  wineserver --wait
fi

# One wineserver for the whole run, with Wine's services started before
# the first test (otherwise that test can hang waiting for them). A server
# left running on this prefix is stopped first.
wineserver --kill 2>/dev/null || true
wineserver --wait 2>/dev/null || true
wineserver --persistent
trap 'wineserver --kill || true' EXIT
wineboot
# Windows without a display: the patcher's test program opens its dialogs
# on Wine's null graphics driver.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null
# The windows test preset runs a failed test once more: now and then Wine
# starts a test program with no output at all (seen once in many runs, a
# test of the scanner alone, 0.00 s), which says nothing of the program.
cmake --workflow --preset windows
