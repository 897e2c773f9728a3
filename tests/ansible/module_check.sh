#!/usr/bin/env bash
# Installs the build with cmake --install into a scratch prefix and runs its Ansible module
# btqcfg as a sysop does, with ansible-playbook over a local connection against real folders:
# - ansible-doc reads the module's documentation, which names every parameter it takes;
# - the example playbook of doc/examples/, against an inventory of two hosts with folders and
#   settings of their own, in check mode (writes nothing and predicts each host's changes), a
#   first run (changes that), a second (changes nothing) and check mode again (predicts
#   nothing), for state=present and then state=absent;
# - diff mode on the same hosts: check mode and then a run show each entry and setting that
#   changes, before and after, the same in both; a second run shows none; state=absent shows the
#   entries going, also one the menu wrote for a relative game directory;
# - failures.yml, each failure a task that fails with the program's status and reason.
# Exits 77 (skipped) without ansible-playbook.
#   module_check.sh CMAKE BUILD_DIR SOURCE_DIR
set -uo pipefail
cmake=$1
build=$2
source=$3

if ! command -v ansible-playbook >/dev/null; then
  echo "ansible-playbook is not installed (scripts/ensure-tools.sh --tests installs ansible-core)"
  exit 77
fi

scratch=$(mktemp -d)
cleanup() {
  chattr -i "$scratch/fail/locked/3rdparty.dat" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

faults=0
fault() {
  echo "$*"
  faults=$((faults + 1))
}

if ! install_log=$("$cmake" --install "$build" --prefix "$scratch/prefix" 2>&1); then
  echo "cmake --install failed:"
  echo "$install_log"
  exit 1
fi
program=$scratch/prefix/bin/btqcfg
library=$scratch/prefix/share/ansible/plugins/modules
[ -f "$library/btqcfg.py" ] || { echo "cmake --install put no btqcfg.py into $library"; exit 1; }

# Ansible keeps its own files in the scratch tree, not in the user's home, and finds the
# module where the install put it.
mkdir -p "$scratch/home"
export HOME=$scratch/home ANSIBLE_HOME=$scratch/home/.ansible ANSIBLE_LOCAL_TEMP=$scratch/home/tmp
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PYTHON_INTERPRETER=auto_silent
export ANSIBLE_LIBRARY=$library

# ===== The documentation =====

if ! doc=$(ansible-doc --json btqcfg 2>&1); then
  fault "ansible-doc cannot read the module's documentation: $doc"
else
  # The parameters the documentation names against those the module takes.
  documented=$(python3 -c 'import json, sys
print("\n".join(sorted(json.load(sys.stdin)["btqcfg"]["doc"]["options"])))' <<<"$doc")
  taken=$(python3 -c 'import ast, sys
tree = ast.parse(open(sys.argv[1]).read())
arguments = next(node.value for node in tree.body if isinstance(node, ast.Assign)
            and getattr(node.targets[0], "id", "") == "ARGUMENT_SPEC")
print("\n".join(sorted(keyword.arg for keyword in arguments.keywords)))' "$library/btqcfg.py")
  [ -n "$taken" ] && [ "$documented" = "$taken" ] ||
    fault "the documentation names the parameters: $(echo $documented); the module takes: $(echo $taken)"
fi

# ===== The example playbook on two hosts =====

# Each host's module directory and game directories, and node1 with two of them.
for node in node1 node2; do
  mkdir -p "$scratch/$node/btq"
  printf 'MZ' >"$scratch/$node/btq/BTQ.EXE"
done
mkdir -p "$scratch/node1/vorn-a" "$scratch/node1/vorn-b" "$scratch/node2/vorn"
for list in node1/vorn-a node1/vorn-b node2/vorn; do
  printf 'SOME.EXE * /srv/vorn/\r\n`0Some Module\r\n' >"$scratch/$list/3rdparty.dat"
done
# The group gives the name of the BBS, node2 its own number of turns; the playbook's defaults
# give the rest.
cat >"$scratch/inventory" <<EOF
[bbs]
node1 btq_dir=$scratch/node1/btq game_dirs='["$scratch/node1/vorn-a", "$scratch/node1/vorn-b"]'
node2 btq_dir=$scratch/node2/btq game_dirs='["$scratch/node2/vorn"]' max_turns=30

[bbs:vars]
ansible_connection=local
btqcfg_executable=$program
bbs_name='Dawn Patrol BBS'
EOF

# The diffs in the output of a run: each from its "--- before:" line up to the blank line after
# it, in the order of those lines, as the hosts run side by side.
diffs_of() {
  python3 -c 'import sys
blocks, block = [], None
for line in sys.stdin.read().splitlines():
    if line.startswith("--- before: "):
        block = []
    if block is not None:
        if line:
            block.append(line)
        else:
            blocks.append("\n".join(block))
            block = None
print("\n\n".join(sorted(blocks)))'
}

# Runs the example playbook with the extra arguments; `changed` is each host's count of changed
# tasks, as "node1=N node2=M", and `shown` the diffs it showed (diffs_of).
play() {
  local output
  output=$(ansible-playbook -i "$scratch/inventory" "$source/doc/examples/btqcfg-playbook.yml" \
    "$@" 2>&1)
  local status=$?
  changed=$(sed -n 's/^\(node[12]\) *: .*changed=\([0-9]*\).*/\1=\2/p' <<<"$output" | sort |
    paste -sd ' ')
  shown=$(diffs_of <<<"$output")
  if [ "$status" -ne 0 ] || [ "$(wc -w <<<"$changed")" -ne 2 ]; then
    echo "ansible-playbook $* ended with status $status:"
    echo "$output"
    exit 1
  fi
}

# The tree's files and their contents, to tell whether a run wrote anything.
tree() { (cd "$scratch" && find node1 node2 fail -type f -print0 | sort -z | xargs -0 sha256sum); }

entry() { printf '%s/BTQ.EXE * %s/' "$(realpath "$scratch/$1/btq")" "$scratch/$2"; }
holds_entry() { grep -qF "$(entry "$1" "$2")" "$scratch/$2/3rdparty.dat"; }

mkdir -p "$scratch/fail"
for state in present absent; do
  before=$(tree)
  play --check -e "state=$state"
  predicted=$changed
  [ "$(tree)" = "$before" ] || fault "check mode (state=$state) wrote to the tree"
  play -e "state=$state"
  for count in $changed; do
    [ "${count#*=}" -gt 0 ] || fault "the first run (state=$state) changed nothing on ${count%=*}"
  done
  [ "$changed" = "$predicted" ] ||
    fault "check mode (state=$state) predicted changed tasks $predicted, the run changed $changed"
  after=$(tree)
  play -e "state=$state"
  [ "$changed" = "node1=0 node2=0" ] || fault "the second run (state=$state) changed $changed"
  [ "$(tree)" = "$after" ] || fault "the second run (state=$state) wrote to the tree"
  play --check -e "state=$state"
  [ "$changed" = "node1=0 node2=0" ] ||
    fault "check mode after the run (state=$state) predicted $changed"
  for list in node1/vorn-a node1/vorn-b node2/vorn; do
    node=${list%%/*}
    if [ "$state" = present ]; then
      holds_entry "$node" "$list" || fault "$list lacks $node's entry after state=present"
    elif holds_entry "$node" "$list"; then
      fault "$list keeps $node's entry after state=absent"
    fi
  done
  if [ "$state" = present ]; then
    for row in "node1|25" "node2|30"; do
      node=${row%|*}
      cmp -s "$scratch/$node/btq/BTQ.CFG" \
        <(printf 'Dawn Patrol BBS\r\nSal\r\n%s\r\n0\r\nEastside\r\n' "${row#*|}") ||
        fault "$node's BTQ.CFG holds: $(od -c "$scratch/$node/btq/BTQ.CFG" | head -4)"
    done
  fi
done

# ===== in_place =====

# The list changed where it lies (its file kept, as a bind mount's must be), not renamed over.
mkdir -p "$scratch/inplace/btq" "$scratch/inplace/vorn"
printf 'MZ' >"$scratch/inplace/btq/BTQ.EXE"
printf 'SOME.EXE * /srv/vorn/\r\n`0Some Module\r\n' >"$scratch/inplace/vorn/3rdparty.dat"
number=$(stat -c %i "$scratch/inplace/vorn/3rdparty.dat")
if ! output=$(ansible localhost -i localhost, -c local -m btqcfg -a \
  "module_dir=$scratch/inplace/btq game_dir=$scratch/inplace/vorn in_place=true executable=$program" 2>&1); then
  fault "in_place=true failed: $output"
elif ! grep -q '"changed": true' <<<"$output"; then
  fault "in_place=true changed nothing: $output"
fi
holds_entry inplace inplace/vorn || fault "in_place=true did not install the entry"
[ "$(stat -c %i "$scratch/inplace/vorn/3rdparty.dat")" = "$number" ] ||
  fault "in_place=true replaced the list's file instead of writing it where it lies"
[ "$(ls "$scratch/inplace/vorn")" = 3rdparty.dat ] ||
  fault "in_place=true left beside the list: $(ls "$scratch/inplace/vorn")"

# ===== Diff mode =====

# The entry going into a list (+) or out of it (-): its two lines, as the task shows them.
entry_diff() {
  printf -- '--- before: 3rdparty.dat in %s\n+++ after: 3rdparty.dat in %s\n' \
    "$scratch/$2" "$scratch/$2"
  if [ "$3" = + ]; then echo '@@ -0,0 +1,2 @@'; else echo '@@ -1,2 +0,0 @@'; fi
  printf '%s%s\n%s`0Beyond The Quarry\n\n' "$3" "$(entry "$1" "$2")" "$3"
}
settings_diff_header() {
  printf -- '--- before: BTQ.CFG in %s\n+++ after: BTQ.CFG in %s\n' \
    "$scratch/$1/btq" "$scratch/$1/btq"
}
# Faults unless the last run, named `$1`, showed the diffs `expected`.
showed_expected() {
  [ "$shown" = "$expected" ] || fault "$1 showed:"$'\n'"$shown"$'\n'"not:"$'\n'"$expected"
}

# The entries are out of the lists now. node1 has its settings and gets 40 turns; node2 has lost
# its BTQ.CFG, and gets it whole.
rm "$scratch/node2/btq/BTQ.CFG"
expected=$({
  entry_diff node1 node1/vorn-a +
  entry_diff node1 node1/vorn-b +
  entry_diff node2 node2/vorn +
  settings_diff_header node1
  printf '%s\n' '@@ -1,4 +1,4 @@' ' bbs_name: Dawn Patrol BBS' ' pawn_shop_owner: Sal' \
    '-max_turns: 25' '+max_turns: 40' ' ghetto_name: Eastside' ''
  settings_diff_header node2
  printf '%s\n' '@@ -0,0 +1,4 @@' '+bbs_name: Dawn Patrol BBS' '+pawn_shop_owner: Sal' \
    '+max_turns: 40' '+ghetto_name: Eastside' ''
} | diffs_of)
before=$(tree)
play --check --diff -e max_turns=40
showed_expected "check mode with --diff"
[ "$(tree)" = "$before" ] || fault "check mode with --diff wrote to the tree"
play --diff -e max_turns=40
showed_expected "a run with --diff"
play --diff -e max_turns=40
[ -z "$shown" ] || fault "a second run with --diff showed:"$'\n'"$shown"
expected=$({
  entry_diff node1 node1/vorn-a -
  entry_diff node1 node1/vorn-b -
  entry_diff node2 node2/vorn -
} | diffs_of)
play --diff -e state=absent
showed_expected "state=absent with --diff"

# node2's list with the entry as the menu writes it for the game directory typed from the module
# directory: a run finds it and adds no second one, and state=absent shows that one going.
menus_entry="$(realpath "$scratch/node2/btq")/BTQ.EXE * ../vorn/"
printf 'SOME.EXE * /srv/vorn/\r\n%s\r\n`0Beyond The Quarry\r\n' "$menus_entry" \
  >"$scratch/node2/vorn/3rdparty.dat"
play --diff
[ "$(grep -c 'Beyond The Quarry' "$scratch/node2/vorn/3rdparty.dat")" = 1 ] ||
  fault "a run added a second entry to the menu's: $(od -c "$scratch/node2/vorn/3rdparty.dat")"
expected=$({
  entry_diff node1 node1/vorn-a -
  entry_diff node1 node1/vorn-b -
  printf -- '--- before: 3rdparty.dat in %s\n+++ after: 3rdparty.dat in %s\n' \
    "$scratch/node2/vorn" "$scratch/node2/vorn"
  printf '%s\n' '@@ -1,2 +0,0 @@' "-$menus_entry" '-`0Beyond The Quarry' ''
} | diffs_of)
play --diff -e state=absent
showed_expected "state=absent with --diff over the menu's entry"
! grep -qF "$menus_entry" "$scratch/node2/vorn/3rdparty.dat" ||
  fault "state=absent left the menu's entry in node2's list"

# ===== Each failure =====

fail=$scratch/fail
mkdir -p "$fail/btq" "$fail/no-exe" "$fail/vorn" "$fail/locked"
printf 'MZ' >"$fail/btq/BTQ.EXE"
printf 'MZ' >"$fail/no-exe/README"
printf 'SOME.EXE * /srv/vorn/\r\n`0Some Module\r\n' >"$fail/vorn/3rdparty.dat"
printf 'SOME.EXE * /srv/vorn/\r\n`0Some Module\r\n' >"$fail/locked/3rdparty.dat"
# Immutable where the file system and the user allow it, else read-only: either is refused.
if chattr +i "$fail/locked/3rdparty.dat" 2>/dev/null; then
  locked_reason="immutable (chattr +i)"
else
  chmod 444 "$fail/locked/3rdparty.dat"
  locked_reason="read-only"
fi
before=$(tree)
if ! output=$(ansible-playbook -i localhost, -c local "$source/tests/ansible/failures.yml" \
  -e "btqcfg_executable=$program" -e "scratch=$fail" -e "{\"locked_reason\": \"$locked_reason\"}" 2>&1); then
  fault "a failure did not fail its task as it should:"
  echo "$output"
fi
[ "$(tree)" = "$before" ] || fault "a failed task wrote to the tree"

[ "$faults" -eq 0 ] && echo "the module changes once, then nothing, check mode predicts it on" \
  "each host, diff mode shows each change before and after, and each failure fails its task" \
  "with the program's status and reason"
[ "$faults" -eq 0 ]
