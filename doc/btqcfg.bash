# Bash completion of btqcfg: its commands, their options, directories for -C and GAME_DIR, the
# drive letters of --drive and files for --dosbox-conf. Installed as
# share/bash-completion/completions/btqcfg; it needs nothing of the bash-completion package,
# which loads it on demand.

_btqcfg_options_before='-C --module-dir --drive --dosbox-conf --code-page -h --help --version'
_btqcfg_commands='install uninstall status check show configure'

# The options that may follow a command.
_btqcfg_options_after() {
  case $1 in
  install | uninstall) echo '--force --wait --wait= -n --dry-run --json --' ;;
  status | check) echo '--json --' ;;
  show) echo '--json' ;;
  configure)
    echo '--force -n --dry-run --json --bbs-name --pawn-shop-owner --max-turns --ghetto-name'
    ;;
  esac
}

# Directories that begin with the word, each with its separator, as a directory is named here.
_btqcfg_directories() {
  local IFS=$'\n' directory
  for directory in $(compgen -d -- "$1"); do
    printf '%s/\n' "$directory"
  done
}

_btqcfg() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local IFS=$'\n'
  COMPREPLY=()
  compopt -o nospace 2>/dev/null

  # The command, and whether "--" ended the options after it.
  local i command='' ended=''
  for ((i = 1; i < COMP_CWORD; i++)); do
    local word=${COMP_WORDS[i]}
    if [ -z "$command" ]; then
      case $word in
      -C | --module-dir | --drive | --dosbox-conf | --code-page) ((i++)) ;;
      -*) ;;
      *) command=$word ;;
      esac
    elif [ "$word" = -- ]; then
      ended=1
    fi
  done

  case $prev in
  -C | --module-dir)
    if [ -z "$command" ]; then
      COMPREPLY=($(_btqcfg_directories "$cur"))
      return
    fi
    ;;
  --drive)
    if [ -z "$command" ]; then
      if [[ $cur == [A-Za-z]:=* ]]; then
        local letter=${cur:0:3} directory
        for directory in $(_btqcfg_directories "${cur:3}"); do
          COMPREPLY+=("$letter$directory")
        done
      else
        COMPREPLY=($(compgen -W "$(printf '%s:=\n' {A..Z})" -- "${cur^^}"))
      fi
      return
    fi
    ;;
  --code-page)
    if [ -z "$command" ]; then
      COMPREPLY=($(compgen -W $'437\n850\n852\n858\n866' -- "$cur"))
      return
    fi
    ;;
  --dosbox-conf)
    if [ -z "$command" ]; then
      COMPREPLY=($(compgen -f -- "$cur"))
      return
    fi
    ;;
  --bbs-name | --pawn-shop-owner | --max-turns | --ghetto-name)
    # A value of the user's own.
    return
    ;;
  esac

  if [ -z "$command" ]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "${_btqcfg_options_before// /$'\n'}" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "${_btqcfg_commands// /$'\n'}" -- "$cur"))
    fi
    [ ${#COMPREPLY[@]} -eq 1 ] && [[ ${COMPREPLY[0]} != *= ]] && COMPREPLY[0]+=' '
    return
  fi

  if [[ -z $ended && $cur == -* ]]; then
    local options
    options=$(_btqcfg_options_after "$command")
    COMPREPLY=($(compgen -W "${options// /$'\n'}" -- "$cur"))
    [ ${#COMPREPLY[@]} -eq 1 ] && [[ ${COMPREPLY[0]} != *= ]] && COMPREPLY[0]+=' '
    return
  fi
  case $command in
  install | uninstall | status | check) COMPREPLY=($(_btqcfg_directories "$cur")) ;;
  esac
}

complete -F _btqcfg btqcfg
