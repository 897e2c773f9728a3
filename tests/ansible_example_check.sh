#!/usr/bin/env bash
# Runs the example playbook doc/examples/btqcfg-playbook.yml with ansible-playbook, connection
# local, against a scratch tree of a module directory and two nodes' game directories: check
# mode writes nothing and predicts the first run's changes, the first run changes, the second
# changes nothing; the same for state=absent. Exits 77 (skipped) without ansible-playbook.
#   ansible_example_check.sh PROGRAM PLAYBOOK
set -uo pipefail
program=$1
playbook=$2

if ! command -v ansible-playbook >/dev/null; then
  echo "ansible-playbook is not installed (scripts/ensure-tools.sh --tests installs ansible-core)"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/btq" "$scratch/node1/vorn" "$scratch/node2/vorn" "$scratch/home"
printf 'MZ' >"$scratch/btq/BTQ.EXE"
printf 'SOME.EXE * /srv/vorn/\r\n`0Some Module\r\n' >"$scratch/node1/vorn/3rdparty.dat"
printf 'SOME.EXE * /srv/vorn/\r\n`0Some Module\r\n' >"$scratch/node2/vorn/3rdparty.dat"
# Ansible keeps its own files in the scratch tree, not in the user's home.
export HOME=$scratch/home ANSIBLE_HOME=$scratch/home/.ansible ANSIBLE_LOCAL_TEMP=$scratch/home/tmp
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PYTHON_INTERPRETER=auto_silent

faults=0
fault() {
  echo "$*"
  faults=$((faults + 1))
}

# Runs the playbook with the extra arguments; `changed` is the play's count of changed tasks.
play() {
  local output
  output=$(ansible-playbook -i localhost, -c local "$playbook" \
    -e "btqcfg=$program" -e "btq_dir=$scratch/btq" \
    -e "{\"game_dirs\": [\"$scratch/node1/vorn\", \"$scratch/node2/vorn\"]}" "$@" 2>&1)
  local status=$?
  changed=$(sed -n 's/^localhost *: .*changed=\([0-9]*\).*/\1/p' <<<"$output")
  if [ "$status" -ne 0 ] || [ -z "$changed" ]; then
    echo "ansible-playbook $* ended with status $status:"
    echo "$output"
    exit 1
  fi
}

# The tree's files and their contents, to tell whether a run wrote anything.
tree() { (cd "$scratch" && find btq node1 node2 -type f -print0 | sort -z | xargs -0 sha256sum); }

entry() { printf '%s/BTQ.EXE * %s/\r\n`0Beyond The Quarry\r\n' "$(realpath "$scratch/btq")" "$1"; }
holds_entry() { grep -qF "$(entry "$1" | head -1)" "$1/3rdparty.dat"; }

for state in present absent; do
  before=$(tree)
  play --check -e "state=$state"
  predicted=$changed
  [ "$(tree)" = "$before" ] || fault "check mode (state=$state) wrote to the tree"
  play -e "state=$state"
  [ "$changed" -gt 0 ] || fault "the first run (state=$state) changed nothing"
  [ "$changed" -eq "$predicted" ] ||
    fault "check mode (state=$state) predicted $predicted changed tasks, the run changed $changed"
  after=$(tree)
  play -e "state=$state"
  [ "$changed" -eq 0 ] || fault "the second run (state=$state) changed $changed tasks"
  [ "$(tree)" = "$after" ] || fault "the second run (state=$state) wrote to the tree"
  play --check -e "state=$state"
  [ "$changed" -eq 0 ] || fault "check mode after the run (state=$state) predicted $changed changes"
  for node in node1 node2; do
    game_dir=$scratch/$node/vorn
    if [ "$state" = present ]; then
      holds_entry "$game_dir" || fault "$node's list lacks the entry after state=present"
    elif holds_entry "$game_dir"; then
      fault "$node's list keeps the entry after state=absent"
    fi
  done
  if [ "$state" = present ]; then
    cmp -s "$scratch/btq/BTQ.CFG" <(printf 'Night Owl BBS\r\nSal\r\n25\r\n0\r\nEastside\r\n') ||
      fault "BTQ.CFG holds: $(od -c "$scratch/btq/BTQ.CFG" | head -4)"
  fi
done

[ "$faults" -eq 0 ] && echo "the example playbook changes once, then nothing, and check mode predicts it"
[ "$faults" -eq 0 ]
