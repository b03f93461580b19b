#!/usr/bin/env bash
# Builds the workbench and opens the bundled sample workbench in a browser
# page: prints the start URL (with its token) and serves until Ctrl+C.
# Arguments go on to `workbench serve` (--port N, --listen ADDR).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

workbench_program="$build/bin/workbench"
run=$build/serve-run
# A fresh copy of the sample workbench with the sample application built from its text.
rm -rf "$run"
cp -r sample "$run"
rm -rf "$run/app"
for text in sample/app/*.json; do
  "$workbench_program" --workbench "$run" import "$text" "W:\\OBJECTS\\$(basename "$text" .json)" >/dev/null
done
cp sample/app/icons/*.ICO "$run/WORK/"

exec "$workbench_program" --workbench "$run" serve "$@"
