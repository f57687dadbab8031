#!/usr/bin/env bash
# Installs what is needed, builds both editions and runs every test: the Linux edition
# natively, the Windows edition under Wine in a private prefix.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

cmake --preset linux
cmake --build --preset linux
cmake --preset windows
cmake --build --preset windows

ctest --preset linux

# The Windows tests: a private prefix and home, and a persistent wineserver so that each
# test program does not pay for starting one. Without Gecko, Mono and Wine's menu builder
# (which otherwise keeps writing menu entries for a fresh prefix while the tests run).
export WINEPREFIX="$PWD/build/windows/wineprefix"
export HOME="$PWD/build/windows/testhome"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
mkdir -p "$HOME" "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot -i >/dev/null 2>&1
ctest --preset windows

# Every parser under a short fuzzing run (its own clang build).
bash tools/fuzz.sh
echo "All tests passed: Linux edition, Windows edition (under Wine) and the parsers' fuzzing."
