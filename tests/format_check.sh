#!/usr/bin/env bash
# Checks that every tracked C and C++ file is laid out as .clang-format says, with the
# clang-format that scripts/ensure-tools.sh installs: another version lays some lines out
# otherwise, so with it the check is skipped and says why.
set -uo pipefail
cd "$(dirname "$0")/.."

wanted_major=14
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (scripts/ensure-tools.sh --tests installs it)"
  exit 77
fi
version=$(clang-format --version)
major=$(sed -n 's/.*version \([0-9]*\)\..*/\1/p' <<<"$version")
if [ "$major" != "$wanted_major" ]; then
  echo "skipped: $version is not clang-format $wanted_major, whose layout .clang-format is kept in"
  exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "skipped: not a git checkout, so which files are tracked cannot be told"
  exit 77
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cpp.in' '*.h.in')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "the files above are off .clang-format: clang-format -i FILE lays them out"
  exit 1
fi
echo "${#files[@]} files laid out as .clang-format says"
