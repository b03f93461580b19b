#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/test
jobs=$(nproc)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZT_SANITIZE=ON -DZT_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
# The browser tests' library (playwright-core) goes into the build tree.
mkdir -p "$build/browser"
cp tests/browser/package.json tests/browser/package-lock.json "$build/browser/"
npm ci --prefix "$build/browser" --no-audit --no-fund --loglevel=error
ctest --test-dir "$build" --output-on-failure -j "$jobs"
