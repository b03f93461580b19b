#!/usr/bin/env bash
# Lists the C++ files of the tree that .clang-format would change; exit 1
# when there is any. Build folders and installed packages are left out.
#   scripts/check-format.sh [CLANG_FORMAT]
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${1:-clang-format}
mapfile -d '' files < <(find . \( -path './build*' -o -name node_modules -o -path './.git' \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
unformatted=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "$(nproc)" sh -c 'for f; do "$0" --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' "$formatter" |
  sort)
if [[ -n $unformatted ]]; then
  echo "not formatted as .clang-format says (clang-format -i FILE):"
  echo "$unformatted"
  exit 1
fi
echo "${#files[@]} files follow .clang-format"
