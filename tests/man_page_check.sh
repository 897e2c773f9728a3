#!/usr/bin/env bash
# Checks the manual page: mandoc finds nothing to warn about, the options and commands that the
# program's --help names are the ones the page names, its SYNOPSIS holds every option of the
# help's table and every command, the rendered page holds the words that mdoc could take for
# its own (a message that begins with "No"), and the page's foot names the version that
# --version gives.
#   man_page_check.sh PROGRAM MAN_PAGE
set -uo pipefail
program=$1
page=$2

if ! command -v mandoc >/dev/null; then
  echo "mandoc is not installed (scripts/ensure-tools.sh --tests installs it)"
  exit 77
fi

faults=0
# mandoc -T lint as it stands exits 0 on the page. Left out of -W all: whether the pages of SEE
# ALSO are installed, which depends on the machine.
mandoc -T lint "$page" >/dev/null 2>&1
lint_status=$?
if [ "$lint_status" -ne 0 ]; then
  echo "mandoc -T lint exits $lint_status:"
  mandoc -T lint "$page"
  faults=$((faults + 1))
fi
lint=$(mandoc -T lint -W all "$page" 2>&1 |
  grep -vE 'STYLE: referenced manual not found|outdated mandoc\.db')
if [ -n "$lint" ]; then
  echo "mandoc -T lint -W all reports:"
  echo "$lint"
  faults=$((faults + 1))
fi

# Options are words that begin with one or two dashes after a space, a bracket, a bar or a
# comma, and a bare -- between spaces or brackets; commands are the words that follow "[-C DIR]"
# in the usage (in the text joined into one line, where the next form's name may follow it).
options() { grep -oE -- '(^|[][ ,|])--?[A-Za-z][A-Za-z-]*|(^|[ []])--([] ]|$)' | tr -d '][ ,|' | sort -u; }
commands() { grep -oE -- '\[-C (DIR|dir)\] [a-z]+' | awk '$3 != "btqcfg" {print $3}' | sort -u; }

help=$("$program" --help) || { echo "$program --help failed"; exit 1; }
version=$("$program" --version) || { echo "$program --version failed"; exit 1; }
# The foot of the page as groff writes it names the program and its version.
system=$(sed -n 's/^\.ds doc-default-operating-system //p' "$page")
if [ "$system" != "${version%%$'\n'*}" ]; then
  echo "the page's foot says '$system', --version '${version%%$'\n'*}'"
  faults=$((faults + 1))
fi
# col -x: runs of spaces stay spaces, not tabs.
rendered=$(mandoc -T ascii "$page" | col -bx)
# Text as one line, so that words the rendering broke across lines are found as they are read.
joined() { tr -s ' \n' ' '; }
synopsis=$(echo "$rendered" | sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' | joined)
# The options of the help's table, from "Options:" to the first line that is not indented.
help_table=$(echo "$help" | sed -n '/^Options:$/,/^[^ ]/{/^ /p}')

compare() {
  local what=$1 from_help=$2 from_page=$3
  local missing extra
  missing=$(comm -23 <(echo "$from_help") <(echo "$from_page"))
  extra=$(comm -13 <(echo "$from_help") <(echo "$from_page"))
  if [ -n "$missing" ]; then
    echo "$what in --help but not in the page: $missing"
    faults=$((faults + 1))
  fi
  if [ -n "$extra" ]; then
    echo "$what in the page but not in --help: $extra"
    faults=$((faults + 1))
  fi
}
compare options "$(echo "$help" | options)" "$(echo "$rendered" | options)"
compare commands "$(echo "$help" | joined | commands)" "$(echo "$synopsis" | commands)"
[ -n "$(echo "$help" | options)" ] || { echo "no options found in --help"; faults=$((faults + 1)); }
[ -n "$(echo "$help_table" | options)" ] ||
  { echo "no table of options found in --help"; faults=$((faults + 1)); }
not_in_synopsis=$(comm -23 <(echo "$help_table" | options) <(echo "$synopsis" | options))
if [ -n "$not_in_synopsis" ]; then
  echo "options of --help not in the SYNOPSIS:" $not_in_synopsis
  faults=$((faults + 1))
fi

# Words the page must show as they are written, where a mdoc macro's name could take their
# place.
for words in "btqcfg: write error: No space left on device"; do
  if ! echo "$rendered" | joined | grep -qF -- "$words"; then
    echo "the rendered page lacks '$words'"
    faults=$((faults + 1))
  fi
done

[ "$faults" -eq 0 ] &&
  echo "the page is lint-clean, names every option and command of --help, in its SYNOPSIS too, and the version"
[ "$faults" -eq 0 ]
