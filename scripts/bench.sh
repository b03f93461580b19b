#!/usr/bin/env bash
# Builds the benchmarks in a Release build and runs them. Each prints one line
#   NAME: X s vs baseline Y s = R×
# with the median of both sides, measured in the same run in alternating order.
#
#   scripts/bench.sh [--quick] [--rounds N] [FOLDER]
#
# FOLDER (default: build/bench-data, on the disk of the checkout) holds the
# files of the store and refresh benchmarks. The tree benchmark writes its
# 20,000 object files to a RAM folder (/dev/shm, or ZT_BENCH_TREE_FOLDER).
# --quick runs a small size once, as a smoke run.
set -euo pipefail
cd "$(dirname "$0")/.."

args=()
folder=build/bench-data
while (($#)); do
  case "$1" in
    --quick) args+=(--quick) ;;
    --rounds) args+=(--rounds "$2"); shift ;;
    -*) echo "usage: $0 [--quick] [--rounds N] [FOLDER]" >&2; exit 2 ;;
    *) folder=$1 ;;
  esac
  shift
done
tree_folder=${ZT_BENCH_TREE_FOLDER:-/dev/shm}

bash scripts/setup.sh
build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZT_BUILD_TESTS=ON -DZT_BUILD_BENCH=ON > /dev/null
cmake --build "$build" -j "${ZT_JOBS:-$(nproc)}" --target recordstore_bench refresh_bench tree_bench > /dev/null

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
fstype() { df --output=fstype "$1" | tail -1; }
echo "folder: $folder ($(fstype "$folder")); tree objects: $tree_folder ($(fstype "$tree_folder"))"
"$build/bin/recordstore_bench" "${args[@]}" "$folder"
"$build/bin/refresh_bench" "${args[@]}" "$folder"
"$build/bin/tree_bench" "${args[@]}" "$tree_folder"
