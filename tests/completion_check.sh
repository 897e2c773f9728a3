#!/usr/bin/env bash
# Runs the bash completion in bash:
# - its function as the shell calls it at a Tab: what it offers for a table of command lines;
# - keys typed into an interactive bash (tests/type_into_bash.py): what a Tab leaves on the line,
#   a name quoted as bash quotes file names, the folder of "--drive D:=" completed though bash
#   splits the word at ':' and '=', with the completion sourced, and with Debian's bash-completion
#   loading it from where it is installed, that share directory in XDG_DATA_DIRS: the one
#   COMPLETION lies in (share/bash-completion/completions/btqcfg, as in a package), or else the
#   one cmake --install puts it in below a prefix of its own;
# - that it knows every command and option that the program's --help names.
# Exits 77 (skipped) where all else passed but a part could not run: without python3, without
# bash-completion, or with neither an installed COMPLETION nor CMAKE and BUILD_DIR.
#   completion_check.sh PROGRAM COMPLETION [CMAKE BUILD_DIR]
set -uo pipefail
program=$1
completion=$2
cmake=${3-}
build=${4-}
typer=$(cd "$(dirname "$0")" && pwd)/type_into_bash.py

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
  _btqcfg btqcfg "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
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
# A folder's name as it is: bash quotes it and puts a '/' after it, as it does for file names.
expect 'alpha\nbeta' -C ''
expect 'alpha' --module-dir al
expect 'alpha/inner' -C alpha/
expect 'alpha\nbeta' install ''
expect 'alpha\nbeta' -C alpha/ uninstall --force ''
expect 'alpha\nbeta' status -- ''
expect 'alpha\nbeta' check ''
expect '' show ''
expect '--force\n--wait\n--wait=\n-n\n--dry-run\n--in-place\n--json\n--' install -
expect '--dry-run ' uninstall --dry
expect '--json ' status --j
expect 'alpha\nbeta' check ''
expect 'a-file\nalpha' --dosbox-conf a
expect '--json ' check --j
expect '--max-turns ' configure --max
expect '' configure --bbs-name ''
expect 'D:=' --drive d
# Without ':' and '=' in COMP_WORDBREAKS bash replaces the whole word: the folder quoted here.
expect 'D:=alpha/' --drive D:=al
expect 'Z:=' --drive Z
expect '' install -- -
expect 'install ' --drive D:=/srv -C alpha/ inst

# ===== Keys typed into bash =====

skipped=()
# Types each row's keys (\t a Tab, \r an Enter, \\ a backslash) into an interactive bash that
# sources `setup` first, and holds the line they leave against the row's. Rows: keys, then line.
typed() {
  local setup=$1 what=$2
  shift 2
  local keys=() lines=() got
  while [ $# -gt 0 ]; do
    keys+=("$1")
    lines+=("$2")
    shift 2
  done
  if ! got=$(printf '%s\n' "${keys[@]}" | HOME=$scratch/home python3 "$typer" "$setup"); then
    echo "$what: $got"
    faults=$((faults + 1))
    return
  fi
  local i left
  for ((i = 0; i < ${#keys[@]}; i++)); do
    left=$(sed -n "$((i + 1))p" <<<"$got")
    if [ "$left" != "${lines[i]}" ]; then
      echo "$what: ${keys[i]} leaves [$left], not [${lines[i]}]"
      faults=$((faults + 1))
    fi
  done
}

# What a Tab leaves: a folder's name quoted as bash quotes a file name, unquoted or in the quotes
# the user began; the folder of --drive, which bash hands over as a word of its own after ":=";
# and the rest of a line after such a word.
# A folder whose name is a pattern that a file beside it matches.
mkdir -p "$scratch/typed/Vorn Game/inner" "$scratch/typed/alpha" "$scratch/typed/beta" \
  "$scratch/typed/glob[1]"
touch "$scratch/typed/glob1"
typed_rows=(
  'btqcfg install Vo\t' 'btqcfg install Vorn\ Game/'
  'btqcfg install gl\t' 'btqcfg install glob\[1\]/'
  'btqcfg install Vorn\\ Game/\t' 'btqcfg install Vorn\ Game/inner/'
  'btqcfg install "Vo\t' 'btqcfg install "Vorn Game"/'
  'btqcfg -C Vo\t' 'btqcfg -C Vorn\ Game/'
  'btqcfg --drive D:=al\t' 'btqcfg --drive D:=alpha/'
  'btqcfg --drive D:=Vo\t' 'btqcfg --drive D:=Vorn\ Game/'
  'cd "Vorn Game"\rbtqcfg --drive D:=\t' 'btqcfg --drive D:=inner/'
  'cd ..\rbtqcfg --drive d\t' 'btqcfg --drive D:='
  'btqcfg --drive D:\t' 'btqcfg --drive D:='
  'btqcfg --drive D:=alpha inst\t' 'btqcfg --drive D:=alpha install '
  'btqcfg --drive D:=alpha install --dr\t' 'btqcfg --drive D:=alpha install --dry-run '
  'btqcfg install --wait=\t' 'btqcfg install --wait='
)
if ! command -v python3 >/dev/null; then
  skipped+=("keys typed into bash: python3 is not installed")
else
  mkdir -p "$scratch/home"
  printf 'source %q\ncd %q\n' "$completion" "$scratch/typed" >"$scratch/sourced"
  typed "$scratch/sourced" "with the completion sourced" "${typed_rows[@]}"

  # Installed below a prefix of its own, bash-completion finds it once that prefix's share is in
  # XDG_DATA_DIRS, before the directories it names by default. Its first Tab on the command loads
  # it; the same rows follow, under bash-completion.
  bash_completion=/usr/share/bash-completion/bash_completion
  share=''
  if [[ $completion == */share/bash-completion/completions/btqcfg ]]; then
    share=${completion%/bash-completion/completions/btqcfg}
  elif [ -n "$cmake" ]; then
    if install_log=$("$cmake" --install "$build" --prefix "$scratch/prefix" 2>&1); then
      share=$scratch/prefix/share
    else
      echo "cmake --install failed: $install_log"
      faults=$((faults + 1))
    fi
  else
    skipped+=("bash-completion's loading: the completion is not installed, and no CMAKE BUILD_DIR")
  fi
  if [ ! -f "$bash_completion" ]; then
    skipped+=("bash-completion's loading: $bash_completion is not there (package bash-completion)")
  elif [ -n "$share" ]; then
    {
      printf 'source %q\n' "$bash_completion"
      printf 'export XDG_DATA_DIRS=%q:/usr/local/share:/usr/share\n' "$share"
      printf 'cd %q\n' "$scratch/typed"
    } >"$scratch/loaded"
    # The command by its name, then by a path (bash looks its completion up by the last part).
    typed "$scratch/loaded" "loaded by bash-completion" \
      'btqcfg ins\t' 'btqcfg install ' \
      "$share/../bin/btqcfg --dr\\t" "$share/../bin/btqcfg --drive " \
      "${typed_rows[@]}"
  fi
fi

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

[ "$faults" -eq 0 ] || exit 1
echo "the completion offers what it should, and every command and option of --help"
if [ ${#skipped[@]} -gt 0 ]; then
  printf 'skipped: %s\n' "${skipped[@]}"
  exit 77
fi
