#!/usr/bin/env bash
# Builds both editions and runs the Linux edition against the demo site on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset linux
cmake --build --preset linux
cmake --preset windows
cmake --build --preset windows

echo
echo "Built:"
echo "  Linux edition:   $PWD/build/linux/bin/qelmar"
echo "  Windows edition: $PWD/build/windows/bin/qelmar.exe"
echo
"$PWD/build/linux/bin/qelmar"
