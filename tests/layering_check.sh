#!/usr/bin/env bash
# Checks that no source file includes from a folder above its own. The folders of src/ in their
# layers, the lowest first; a folder may include from its own folder and from lower layers only.
# Unit tests beside the code may also include the shared test support.
set -euo pipefail
cd "$(dirname "$0")/../src"

declare -A layer=([base]=0 [console]=1 [files]=1 [emulator]=2 [program]=3 [modlist]=4 [settings]=4
  [cli]=5 [menu]=6)

faults=0
for folder in */; do
  folder=${folder%/}
  if [ -z "${layer[$folder]+set}" ]; then
    echo "src/$folder: a folder with no layer; give it one in $0"
    faults=$((faults + 1))
    continue
  fi
  for file in "$folder"/*.cpp "$folder"/*.h; do
    [ -e "$file" ] || continue
    while IFS= read -r included; do
      from=${included%%/*}
      [ "$from" = "$folder" ] && continue
      if [ "$from" = support ] && [[ $file == *_test.cpp || $file == *_test_setup.h ]]; then
        continue
      fi
      if [ -z "${layer[$from]+set}" ] || [ "${layer[$from]}" -ge "${layer[$folder]}" ]; then
        echo "src/$file includes \"$included\", which is not below src/$folder"
        faults=$((faults + 1))
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done
done
[ "$faults" -eq 0 ] && echo "every include is from its own folder or a lower layer"
[ "$faults" -eq 0 ]
