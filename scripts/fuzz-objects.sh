#!/usr/bin/env bash
# The long run of the fuzzing test: FILES mutated object files (default
# 10000) through check, export, tree, generate and refresh of the sanitizer
# build, split over WORKERS processes (default 4). Every run is bounded in
# time; a file that makes a command fail is kept in build/fuzz-failures/ to
# be added to tests/workbench/fuzz_fixtures/.
#   scripts/fuzz-objects.sh [FILES] [WORKERS] [FIRST_SEED]
set -euo pipefail
cd "$(dirname "$0")/.."

files=${1:-10000}
workers=${2:-4}
first=${3:-1}
build=build/test
keep=build/fuzz-failures
logs=build/fuzz-logs

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZT_SANITIZE=ON -DZT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$workers" --target object_fuzz_tests workbench
mkdir -p "$keep" "$logs"
# The run works on a copy of the programs and libraries, so that a rebuild
# meanwhile does not pull them away under it.
copy=build/fuzz-bin
rm -rf "$copy"
cp -a "$build/bin" "$copy"

start=$(date +%s)
per=$(( (files + workers - 1) / workers ))
pids=()
for ((w = 0; w < workers; ++w)); do
  seed=$(( first + w * per ))
  count=$(( files - w * per < per ? files - w * per : per ))
  (( count > 0 )) || break
  ZT_FUZZ_FIRST_SEED=$seed ZT_FUZZ_FILES=$count ZT_FUZZ_KEEP=$keep ZT_WORKBENCH_PROGRAM="$PWD/$copy/workbench" \
    "$copy/object_fuzz_tests" --gtest_filter='ObjectFuzz.Seeded*' >"$logs/worker-$w.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
end=$(date +%s)

grep -h '^fuzz:' "$logs"/worker-*.log || true
failures=$(grep -h 'Failure' "$logs"/worker-*.log | wc -l || true)
echo "fuzz: $files files in $((end - start)) s with $workers workers; failing checks: $failures"
grep -h '^seed ' "$logs"/worker-*.log | sort -u | head -50 || true
exit $status
