#!/usr/bin/env bash
# Copies the sources, as they are in the working tree, into DESTINATION (made if missing): the
# files git tracks and those it neither tracks nor ignores, without the build folders, as a
# source package is made of them.
#   tests/package/copy_sources.sh DESTINATION
set -euo pipefail
destination=$1
cd "$(dirname "$0")/../.."
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "copy_sources.sh: $PWD is no git checkout, whose files could be told" >&2; exit 1; }
mkdir -p "$destination"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do
    # A file deleted in the working tree but not yet in git's index is left out.
    if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
  done |
  tar --null --no-recursion --files-from=- -cf - | tar -xf - -C "$destination"
