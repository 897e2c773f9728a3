#!/usr/bin/env bash
# Runs the bash completion in bash, as the shell runs it at a Tab: what it offers for a table of
# command lines, and that it knows every command and option that the program's --help names.
#   completion_check.sh PROGRAM COMPLETION
set -uo pipefail
program=$1
completion=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/alpha" "$scratch/beta" "$scratch/alpha/inner"
touch "$scratch/a-file"
cd "$scratch" || exit 1

# shellcheck source=/dev/null
source "$completion" || { echo "sourcing $completion failed"; exit 1; }
[ "$(complete -p btqcfg 2>/dev/null)" = "complete -F _btqcfg btqcfg" ] ||
  { echo "the completion does not register itself for btqcfg"; exit 1; }

# What a Tab offers after the words, the last one the one typed: one line each, sorted.
offers() {
  COMP_WORDS=(btqcfg "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _btqcfg 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

faults=0
expect() {
  local want=$1
  shift
  local got
  got=$(offers "$@")
  if [ "$got" != "$(printf '%b' "$want" | sort)" ]; then
    echo "btqcfg $* <Tab>: offers [$got], not [$(printf '%b' "$want")]" | tr '\n' ' '
    echo
    faults=$((faults + 1))
  fi
}

expect 'check\nconfigure\ninstall\nshow\nstatus\nuninstall' ''
expect 'install ' ins
expect 'show ' sh
expect '--code-page\n--dosbox-conf\n--drive\n--help\n--module-dir\n--version\n-C\n-h' -
expect 'alpha/\nbeta/' -C ''
expect 'alpha/' --module-dir al
expect 'alpha/inner/' -C alpha/
expect 'alpha/\nbeta/' install ''
expect 'alpha/\nbeta/' -C alpha/ uninstall --force ''
expect 'alpha/\nbeta/' status -- ''
expect 'alpha/\nbeta/' check ''
expect '' show ''
expect '--force\n--wait\n--wait=\n-n\n--dry-run\n--in-place\n--json\n--' install -
expect '--dry-run ' uninstall --dry
expect '--json ' status --j
expect 'alpha/\nbeta/' check ''
expect '--json ' check --j
expect '--max-turns ' configure --max
expect '' configure --bbs-name ''
expect 'D:=' --drive d
expect 'D:=alpha/' --drive D:=al
expect 'Z:=' --drive Z
expect '' install -- -
expect 'install ' --drive D:=/srv -C alpha/ inst

# Every command and option that --help names is one the completion offers somewhere.
help=$("$program" --help) || { echo "$program --help failed"; exit 1; }
help_commands=$(grep -oE -- '\[-C DIR\] [a-z]+' <<<"$help" | awk '{print $3}' | sort -u)
offered_commands=$(offers '' | sort -u)
if [ "$help_commands" != "$offered_commands" ]; then
  echo "commands of --help: $(echo $help_commands); offered: $(echo $offered_commands)"
  faults=$((faults + 1))
fi
help_options=$(grep -oE -- '(^|[][ ,|])--?[A-Za-z][A-Za-z-]*' <<<"$help" | tr -d '][ ,|' | sort -u)
offered_options=$({
  offers -
  for command in $help_commands; do offers "$command" -; done
} | tr -d ' =' | sort -u)
missing=$(comm -23 <(echo "$help_options") <(echo "$offered_options"))
if [ -n "$missing" ]; then
  echo "options of --help that the completion does not offer: $(echo $missing)"
  faults=$((faults + 1))
fi

[ "$faults" -eq 0 ] && echo "the completion offers what it should, and every command and option of --help"
[ "$faults" -eq 0 ]
