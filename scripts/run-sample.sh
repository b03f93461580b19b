#!/usr/bin/env bash
# Builds the workbench and runs the main job on the bundled sample workbench.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

if [[ -x "$build/bin/workbench" ]]; then
  "$build/bin/workbench" --workbench sample "$@"
else
  echo "The workbench host program is not built yet: the libraries built, nothing to run."
fi
