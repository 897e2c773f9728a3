#!/usr/bin/env bash
# Builds the release btqcfg.exe with mingw-w64, and its zip, and runs its end-to-end
# scenarios under wine: the real program in tmux (80x25), keys typed into it, the screen, its
# colours, the exit status and the files on disk checked; the zip unpacked, its contents checked
# and its program run. Prints "N passed, M failed, K skipped" and exits non-zero on any failure.
# The 64-bit executable (x86-64) in build/win32, and its zip -win64.zip; with --i686 the 32-bit
# one in build/win32-i686, and its zip -win32.zip.
#   tests/wine/run.sh [--no-build] [--i686] [SCENARIO...]
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build/win32
toolchain=$root/cmake/mingw-w64.cmake
triplet=x86_64-w64-mingw32
zip_suffix=win64
rebuild=1
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) rebuild=0 ;;
    --i686)
      build=$root/build/win32-i686
      toolchain=$root/cmake/mingw-w64-i686.cmake
      triplet=i686-w64-mingw32
      zip_suffix=win32
      ;;
    *) break ;;
  esac
  shift
done

if [ "$rebuild" -eq 1 ]; then
  if [ "$triplet" = i686-w64-mingw32 ]; then
    scripts/ensure-tools.sh --wine --arches || exit 1
  else
    scripts/ensure-tools.sh --wine || exit 1
  fi
  echo "== $triplet build"
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBTQCFG_WERROR=ON -DBUILD_TESTING=OFF >/dev/null || exit 1
  cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" || exit 1
  cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" || exit 1
  cmake --build "$build" --target zip >/dev/null || exit 1
fi
echo "== $triplet tests under wine"

program=$build/btqcfg.exe
launcher=$build/btqcfg_break_launcher.exe
record=$root/tests/wine/record_status.sh
work=$build/wine-tests
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# Wine takes its code pages from the locale: this one gives the console (and OEM) code page 437
# and the ANSI code page 1252, as on a US system, with UTF-8 between wine and the terminal.
export LC_ALL=C.UTF-8
# NO_COLOR would take the colours that the scenarios look for; the one that wants it sets it.
unset DISPLAY WAYLAND_DISPLAY NO_COLOR

# The file systems that scenarios mount under the work directory, left behind by a run that
# was cut short.
unmount_scratch() {
  awk -v work="$work/" 'index($2, work) == 1 {print $2}' /proc/mounts | sort -r |
    while read -r mount_point; do umount -l "$mount_point"; done
}

unmount_scratch
rm -rf "$work"
mkdir -p "$work"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >"$work/wineboot.log" 2>&1 || {
    echo "wineboot failed:"
    cat "$work/wineboot.log"
    exit 1
  }
fi
# One wine server for all scenarios, ended at the end.
wineserver -p

socket=$work/tmux.sock
echo "set -g remain-on-exit on" >"$work/tmux.conf"
tmux_() { tmux -S "$socket" -f "$work/tmux.conf" "$@"; }

finish() {
  tmux_ kill-server 2>/dev/null
  wineserver -k 2>/dev/null
  unmount_scratch
}
trap finish EXIT

# The Windows name of a directory or file: its real path on the drive that wine maps to /.
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

# Makes each DIRECTORY, with its parents, a module directory: it holds BTQ.EXE, which the menu's
# Install and Configure look for.
make_module_dir() {
  local dir
  for dir in "$@"; do mkdir -p "$dir" && printf 'MZ' >"$dir/BTQ.EXE"; done
}

passed=0
failed=0
skipped=0
scenario=""
scenario_failed=0

# What the program wrote to the terminal so far (all of it, also what was cleared away since),
# without the cursor and colour sequences that wine's console puts between the characters.
output() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/$scenario.out" 2>/dev/null; }
# The screen now, with its colours as escape sequences when asked with -e.
screen() { tmux_ capture-pane -p -t "$scenario" "$@"; }

# Starts `$program` (or the given command) in DIRECTORY in a fresh 80x25 session named after
# the scenario, its output logged and its exit status recorded.
start() {
  local directory=$1
  shift
  [ $# -gt 0 ] || set -- wine "$program"
  rm -f "$work/$scenario.status"
  tmux_ new-session -d -s "$scenario" -x 80 -y 25 -c "$directory" \
    "$record" "$work/$scenario.status" "$@"
  tmux_ pipe-pane -t "$scenario" "cat >>'$work/$scenario.out'"
}

# Runs the command every 0.1 seconds until it succeeds, for 30 seconds at most; then fails with
# WHAT and the screen.
poll_until() {
  local what=$1 tries=300
  shift
  until "$@"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      fail "$what; the screen was:"
      screen | sed 's/^/    | /' >&2
      return 1
    fi
    sleep 0.1
  done
}
shows() { output | grep -qF -- "$1"; }
# The same where the console may have wrapped TEXT at the screen's edge.
shows_unwrapped() { output | tr -d '\r\n' | grep -qF -- "$1"; }
has_ended() { [ -s "$work/$scenario.status" ]; }
shows_twice() { [ "$(count_output "$1")" -ge 2 ]; }
shows_thrice() { [ "$(count_output "$1")" -ge 3 ]; }

# Waits until the program's output holds TEXT, then 0.3 seconds more so that the program is
# waiting for keys again.
wait_for() {
  poll_until "did not show '$1'" shows "$1" || return 1
  sleep 0.3
}

# Types the keys as they are written.
type_text() { tmux_ send-keys -t "$scenario" -l -- "$1"; }
# Types named keys (Enter, F1, Up, C-c).
type_keys() { tmux_ send-keys -t "$scenario" "$@"; }

# Waits for the program to end and checks its exit status.
expect_status() {
  local want=$1
  poll_until "did not end (wanted status $want)" has_ended || return 1
  local got
  got=$(cat "$work/$scenario.status")
  [ "$got" = "$want" ] || fail "exit status $got, wanted $want"
}

expect_output() { output | grep -qF -- "$1" || fail "did not show '$1'"; }
expect_no_output() { ! output | grep -qF -- "$1" || fail "showed '$1'"; }
count_output() { output | grep -oF -- "$1" | wc -l; }

# Checks that FILE holds exactly the bytes given (printf format).
expect_file() {
  local file=$1 format=$2
  if [ ! -f "$file" ]; then
    fail "$(basename "$file") is missing"
  elif ! cmp -s "$file" <(printf "$format"); then
    fail "$(basename "$file") holds $(od -c "$file" | head -5)"
  fi
}

expect_runtime_error() {
  local error=$1
  output | tr -d '\r' | grep -qE "Runtime error $error at [0-9A-F]{4}:[0-9A-F]{4}\.$" ||
    fail "no line 'Runtime error $error at XXXX:XXXX.'"
}

run() {
  scenario=$1
  scenario_failed=0
  "scenario_$scenario" >"$work/$scenario.skip"
  local skip_reason
  skip_reason=$(cat "$work/$scenario.skip")
  tmux_ kill-session -t "$scenario" 2>/dev/null
  if [ "$scenario_failed" -ne 0 ]; then
    echo "FAIL $scenario"
    failed=$((failed + 1))
  elif [ -n "$skip_reason" ]; then
    echo "SKIP $scenario: $skip_reason"
    skipped=$((skipped + 1))
  else
    echo "PASS $scenario"
    passed=$((passed + 1))
  fi
}

# A scenario prints failures to standard error (through fail) and a reason on standard output
# when it cannot run here.
fail() {
  echo "  $scenario: $*" >&2
  scenario_failed=1
}

menu_prompt="Pick one -> "
pause="<hit a key>"

scenario_menu_quits_at_once_on_five() {
  start "$work"
  wait_for "$menu_prompt" || return
  # The title light green, the menu green: the console colours as the terminal shows them.
  screen -e | grep -qF $'\e[92mBeyond the Quarry Configuration Program' ||
    fail "the title is not light green: $(screen -e | head -3 | od -c | head -4)"
  screen -e | grep -qF $'\e[32m(1) Install' || fail "the menu is not green"
  type_text 5
  expect_status 0
  expect_no_output "$pause"
}

scenario_no_color_shows_the_menu_without_colours() {
  # In the console's own colours, wine writes the space after the prompt as a cursor move.
  local prompt=${menu_prompt% }
  start "$work" env NO_COLOR=1 wine "$program"
  wait_for "$prompt" || return
  ! screen -e | grep -qF $'\e[92m' || fail "the title is light green"
  ! screen -e | grep -qF $'\e[32m' || fail "the menu is green"
  screen | grep -qxF "Beyond the Quarry Configuration Program" || fail "no title line"
  screen | grep -qxF "(1) Install" || fail "no menu line"
  type_text x
  wait_for "$pause" || return
  type_text y
  poll_until "$prompt did not show twice" shows_twice "$prompt" || return
  sleep 0.3
  # The screen is cleared all the same.
  ! screen | grep -qF "$pause" || fail "the fresh menu is not on a cleared screen"
  type_text 5
  expect_status 0
}

scenario_other_key_pauses_and_shows_a_fresh_menu() {
  start "$work"
  wait_for "$menu_prompt" || return
  type_text x
  wait_for "$pause" || return
  output | tr -d '\r' | grep -qx "$pause" || fail "the pause is not on a line of its own"
  type_text y
  poll_until "$menu_prompt did not show twice" shows_twice "$menu_prompt" || return
  [ "$(count_output "$menu_prompt")" -eq 2 ] || fail "no fresh menu after the pause"
  sleep 0.3
  ! screen | grep -qF "$pause" || fail "the fresh menu is not on a cleared screen"
  type_text 5
  expect_status 0
}

scenario_function_key_at_the_menu_passes_the_pause() {
  start "$work"
  wait_for "$menu_prompt" || return
  type_keys F1
  # The pause takes the key's scan code, so a fresh menu follows without another key.
  wait_for "$pause" || return
  poll_until "$menu_prompt did not show twice" shows_twice "$menu_prompt" || return
  [ "$(count_output "$menu_prompt")" -eq 2 ] || fail "no fresh menu after the pause"
  type_text 5
  expect_status 0
}

scenario_cursor_key_at_the_pause_is_the_next_menu_choice() {
  start "$work"
  wait_for "$menu_prompt" || return
  type_text x
  wait_for "$pause" || return
  type_keys Up
  # The next pass takes the scan code as its choice at once and pauses again.
  poll_until "$pause did not show twice" shows_twice "$pause" || return
  [ "$(count_output "$pause")" -eq 2 ] || fail "the scan code was not the next choice"
  [ "$(count_output "$menu_prompt")" -eq 2 ] || fail "not two menus"
  type_text 5
  expect_status 0
}

scenario_ctrl_break_ends_with_status_255() {
  rm -f "$work/break-now"
  start "$work" wine "$launcher" "$(winpath "$work/break-now")" "$(winpath "$program")"
  wait_for "$menu_prompt" || return
  touch "$work/break-now"
  local tries=50
  while [ ! -s "$work/$scenario.status" ] && [ "$tries" -gt 0 ]; do
    if screen | grep -qF "cannot send Ctrl-Break"; then
      # The launcher reports why; the program is still at its menu.
      echo "wine cannot generate CTRL_BREAK_EVENT for a program on a terminal" \
        "($(screen | grep -oE 'cannot send Ctrl-Break: error [0-9]+' | head -1)), and a" \
        "terminal has no Ctrl-Break key; the control handler is tested by" \
        "ctrl_c_event_ends_with_status_255 instead"
      type_text 5
      expect_status 0
      return
    fi
    sleep 0.1
    tries=$((tries - 1))
  done
  expect_status 255
  expect_output "^C"
}

scenario_ctrl_c_event_ends_with_status_255() {
  # On a terminal, wine leaves the terminal's signal keys on: a typed Ctrl-C becomes SIGINT,
  # which wine hands to the console's control handler as CTRL_C_EVENT, a break like
  # CTRL_BREAK_EVENT. (On Windows, with processed input off, a typed Ctrl-C is the key 3.)
  start "$work"
  wait_for "$menu_prompt" || return
  type_keys C-c
  expect_status 255
  wait_for "^C" || return
  expect_no_output "$pause"
  expect_no_output "Runtime error"
}

# Starts the program in PROGRAM_DIR, picks KEY at the menu and types GAME_DIR and Enter at
# PROMPT.
command_with_game_dir() {
  local key=$1 prompt=$2 program_dir=$3 game_dir=$4
  start "$program_dir"
  wait_for "$menu_prompt" || return 1
  type_text "$key"
  wait_for "$prompt" || return 1
  type_text "$(winpath "$game_dir")\\"
  type_keys Enter
}
# Writes to FILE a list of one other module's line and the entry of PROGRAM_DIR for GAME_DIR.
write_list_with_entry() {
  local program_dir=$1 game_dir=$2 file=$3
  { printf 'SOME.EXE\r\n`0Some\r\n'
    printf '%s\\BTQ.EXE * %s\\\r\n`0Beyond The Quarry\r\n' "$(winpath "$program_dir")" \
      "$(winpath "$game_dir")"; } >"$file"
}

# Install or Uninstall from PROGRAM_DIR on GAME_DIR.
install_from() { command_with_game_dir 1 "Path to VORN? -> " "$@"; }
uninstall_from() { command_with_game_dir 2 "Path to VORN -> " "$@"; }

scenario_install_appends_the_entry() {
  local program_dir=$work/btq game_dir=$work/vorn
  make_module_dir "$program_dir"
  mkdir -p "$game_dir"
  printf 'SOME.EXE\r\n`0Some Module\r\n' >"$game_dir/3rdparty.dat"
  install_from "$program_dir" "$game_dir" || return
  wait_for "$pause" || return
  expect_output "Beyond the quarry is now installed!"
  type_text 5
  expect_status 0
  local program_win game_win
  program_win=$(winpath "$program_dir" | sed 's/\\/\\\\/g')
  game_win=$(winpath "$game_dir" | sed 's/\\/\\\\/g')
  expect_file "$game_dir/3rdparty.dat" \
    "SOME.EXE\r\n\`0Some Module\r\n${program_win}\\\\BTQ.EXE * ${game_win}\\\\\r\n\`0Beyond The Quarry\r\n"
}

scenario_uninstall_removes_the_entry() {
  local program_dir=$work/btq2 game_dir=$work/vorn2
  mkdir -p "$program_dir" "$game_dir"
  local entry
  entry="$(winpath "$program_dir")\\BTQ.EXE * $(winpath "$game_dir")\\"
  { printf 'SOME.EXE\r\n`0Some Module\r\n'; printf '%s\r\n`0Beyond The Quarry\r\n' "$entry"
    printf 'LAST.EXE\r\n'; } >"$game_dir/3rdparty.dat"
  uninstall_from "$program_dir" "$game_dir" || return
  wait_for "$pause" || return
  expect_output "Beyond the Quarry has been removed!"
  type_text 5
  expect_status 0
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some Module\r\nLAST.EXE\r\n'
  ! ls "$game_dir"/BTQ?????.TMP >/dev/null 2>&1 || fail "a copy was left behind: $(ls -A "$game_dir")"
  [ -z "$(ls -A "$program_dir")" ] || fail "left in the program directory: $(ls -A "$program_dir")"
}

scenario_uninstall_from_another_file_system() {
  # The program directory on another file system changes nothing: the copy is made beside the
  # list, and nothing is put in the program directory.
  local program_dir=$work/mnt game_dir=$work/vorn3
  mkdir -p "$program_dir" "$game_dir"
  if ! mount -t tmpfs -o size=1m tmpfs "$program_dir" 2>/dev/null; then
    echo "cannot mount a tmpfs here (needs root)"
    return
  fi
  write_list_with_entry "$program_dir" "$game_dir" "$game_dir/3rdparty.dat"
  if uninstall_from "$program_dir" "$game_dir" && wait_for "$pause"; then
    expect_output "Beyond the Quarry has been removed!"
    type_text 5
    expect_status 0
    expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
    [ -z "$(ls -A "$program_dir")" ] || fail "left in the program directory: $(ls -A "$program_dir")"
    [ -z "$(ls -A "$game_dir" | grep -v '^3rdparty.dat$')" ] ||
      fail "left in the game directory: $(ls -A "$game_dir")"
  fi
  tmux_ kill-session -t "$scenario" 2>/dev/null
  sleep 0.2
  umount "$program_dir" || umount -l "$program_dir"
}

scenario_uninstall_through_a_link_changes_the_shared_list() {
  # Wine shows a POSIX symbolic link as a plain file, but names the file it leads to: the
  # shared list is replaced and the node's link stays.
  local program_dir=$work/btq-link game_dir=$work/vorn-link shared=$work/shared-link
  mkdir -p "$program_dir" "$game_dir" "$shared"
  write_list_with_entry "$program_dir" "$game_dir" "$shared/list.dat"
  ln -s "$shared/list.dat" "$game_dir/3rdparty.dat"
  uninstall_from "$program_dir" "$game_dir" || return
  wait_for "$pause" || return
  expect_output "Beyond the Quarry has been removed!"
  type_text 5
  expect_status 0
  expect_file "$shared/list.dat" 'SOME.EXE\r\n`0Some\r\n'
  [ -L "$game_dir/3rdparty.dat" ] || fail "the node's 3rdparty.dat is no longer a link"
  [ -z "$(ls -A "$program_dir")" ] || fail "left in the program directory: $(ls -A "$program_dir")"
  [ "$(ls -A "$shared")" = list.dat ] || fail "left beside the shared list: $(ls -A "$shared")"
}

scenario_planted_hard_link_at_the_copy_is_runtime_error_5() {
  local program_dir=$work/btq-hard game_dir=$work/vorn-hard
  mkdir -p "$program_dir" "$game_dir"
  write_list_with_entry "$program_dir" "$game_dir" "$game_dir/3rdparty.dat"
  cp "$game_dir/3rdparty.dat" "$work/$scenario.before"
  ln "$game_dir/3rdparty.dat" "$game_dir/3rdparty.tmp"
  uninstall_from "$program_dir" "$game_dir" || return
  expect_status 5
  wait_for "Runtime error" || return
  expect_runtime_error 005
  expect_no_output "Beyond the Quarry has been removed!"
  cmp -s "$game_dir/3rdparty.dat" "$work/$scenario.before" || fail "the list was changed"
}

scenario_links_named_like_a_copy_are_left_alone() {
  # POSIX symbolic links, which wine opens as the file they lead to: one named like another
  # installer's copy, one like a copy of the program's own. Each run makes a copy of its own.
  local program_dir=$work/btq-symlink game_dir=$work/vorn-symlink
  mkdir -p "$program_dir" "$game_dir"
  write_list_with_entry "$program_dir" "$game_dir" "$game_dir/3rdparty.dat"
  printf 'precious\r\n' >"$program_dir/victim"
  ln -s "$program_dir/victim" "$game_dir/3rdparty.tmp"
  ln -s "$program_dir/victim" "$game_dir/BTQ00000.TMP"
  uninstall_from "$program_dir" "$game_dir" || return
  wait_for "$pause" || return
  expect_output "Beyond the Quarry has been removed!"
  type_text 5
  expect_status 0
  expect_file "$program_dir/victim" 'precious\r\n'
  # Wine shows a POSIX link as the file it leads to: the one of the copies' pattern may be taken
  # for a leftover and removed, but never what it leads to.
  [ -L "$game_dir/3rdparty.tmp" ] || fail "3rdparty.tmp was removed"
}

scenario_a_named_pipe_is_no_list() {
  local program_dir=$work/btq-fifo game_dir=$work/vorn-fifo
  make_module_dir "$program_dir"
  mkdir -p "$game_dir"
  mkfifo "$game_dir/3rdparty.dat"
  install_from "$program_dir" "$game_dir" || return
  wait_for "$pause" || return
  expect_output "3rdplayer.dat file NOT found, igm NOT installed!"
  type_text 5
  expect_status 0
  [ -p "$game_dir/3rdparty.dat" ] || fail "the pipe was replaced"
}

# Installs into GAME_DIR from PROGRAM_DIR and checks that the program stops with ERROR and
# leaves the list byte for byte as it was.
install_fails_with() {
  local error=$1 program_dir=$2 game_dir=$3
  cp "$game_dir/3rdparty.dat" "$work/$scenario.before"
  install_from "$program_dir" "$game_dir" || return
  expect_status "$error"
  wait_for "Runtime error" || return
  expect_runtime_error "$(printf %03d "$error")"
  expect_no_output "Beyond the quarry is now installed!"
  cmp -s "$game_dir/3rdparty.dat" "$work/$scenario.before" || fail "the list was changed"
}

scenario_without_btq_exe_install_and_configure_stop_before_their_question() {
  # Run from another directory, the entry would name a program that is not there and the
  # settings would go where the module never reads them.
  local program_dir=$work/btq-none game_dir=$work/vorn-none key prompt
  mkdir -p "$program_dir" "$game_dir"
  write_list "$game_dir/3rdparty.dat"
  for key in 1 3; do
    prompt="Path to VORN? -> "
    [ "$key" = 1 ] || prompt="Name of BBS? -> "
    tmux_ kill-session -t "$scenario" 2>/dev/null
    rm -f "$work/$scenario.out"
    start "$program_dir"
    wait_for "$menu_prompt" || return
    type_text "$key"
    expect_status 2
    wait_for "Runtime error" || return
    expect_runtime_error 002
    shows_unwrapped "btqcfg: $(winpath "$program_dir")\\: no BTQ.EXE here, so this is not the module's directoryRuntime error 002" ||
      fail "key $key: no reason line before the runtime error: $(output | tr -d '\r' | tail -3)"
    expect_no_output "$prompt"
  done
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
  [ -z "$(ls -A "$program_dir")" ] || fail "left in the directory: $(ls -A "$program_dir")"
}

scenario_an_entry_the_game_would_read_out_of_step_is_refused() {
  local program_dir=$work/btq-step game_dir=$work/vorn-step
  make_module_dir "$program_dir"
  mkdir -p "$game_dir"
  printf 'SOME.EXE\n`0Some\n' >"$game_dir/3rdparty.dat"
  install_from "$program_dir" "$game_dir" || return
  wait_for "$pause" || return
  shows_unwrapped "btqcfg: $(winpath "$game_dir")\\3rdparty.dat: line 1: a bare LF" ||
    fail "no reason line: $(output | tr -d '\r' | tail -4)"
  expect_output "Entry would be read out of step, igm NOT installed!"
  type_text 5
  expect_status 0
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\n`0Some\n'
  # From a script: 65, the reason on standard error.
  run_without_console "$program_dir" install "$(winpath "$game_dir")"
  [ "$status" -eq 65 ] || fail "install: status $status, wanted 65"
  expect_file "$work/$scenario.stdout" 'Entry would be read out of step, igm NOT installed!\r\n'
  tr -d '\r' <"$work/$scenario.stderr" | grep -qF "3rdparty.dat: line 1: a bare LF" ||
    fail "install: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\n`0Some\n'
}

scenario_install_into_a_read_only_list_is_runtime_error_5() {
  local program_dir=$work/btq-ro game_dir=$work/vorn-ro
  make_module_dir "$program_dir"
  mkdir -p "$game_dir"
  printf 'SOME.EXE\r\n`0Some\r\n' >"$game_dir/3rdparty.dat"
  chmod 0444 "$game_dir/3rdparty.dat"
  install_fails_with 5 "$program_dir" "$game_dir"
}

scenario_install_on_a_full_disk_is_runtime_error_101() {
  local program_dir=$work/btq-full game_dir=$work/vorn-full
  make_module_dir "$program_dir"
  mkdir -p "$game_dir"
  if ! mount -t tmpfs -o size=64k tmpfs "$game_dir" 2>/dev/null; then
    echo "cannot mount a tmpfs here (needs root)"
    return
  fi
  # A list that ends 20 bytes short of a block, on a disk with no room left: the copy with the
  # entry cannot be written, and the list stays as it was.
  { printf 'A.EXE\r\n'; head -c $((4096 - 29)) /dev/zero | tr '\0' x; printf '\r\n'; } \
    >"$game_dir/3rdparty.dat"
  head -c 1M /dev/zero >"$game_dir/filler" 2>/dev/null
  install_fails_with 101 "$program_dir" "$game_dir"
  tmux_ kill-session -t "$scenario" 2>/dev/null
  sleep 0.2
  umount "$game_dir" || umount -l "$game_dir"
}

scenario_uninstall_from_a_read_only_file_system_is_runtime_error_5() {
  # Wine reports a file system mounted read-only as access denied (5), where the Linux build
  # says 150; Windows itself gives ERROR_WRITE_PROTECT (150) only for a write-protected medium.
  # The copy is made beside the list, so the game directory is the one mounted read-only.
  local program_dir=$work/btq-rofs game_dir=$work/vorn-rofs
  mkdir -p "$program_dir" "$game_dir"
  if ! mount -t tmpfs -o size=64k tmpfs "$game_dir" 2>/dev/null; then
    echo "cannot mount a tmpfs here (needs root)"
    return
  fi
  write_list_with_entry "$program_dir" "$game_dir" "$game_dir/3rdparty.dat"
  cp "$game_dir/3rdparty.dat" "$work/$scenario.before"
  mount -o remount,ro "$game_dir"
  if uninstall_from "$program_dir" "$game_dir"; then
    expect_status 5
    wait_for "Runtime error" && expect_runtime_error 005
    expect_no_output "Beyond the Quarry has been removed!"
    cmp -s "$game_dir/3rdparty.dat" "$work/$scenario.before" || fail "the list was changed"
  fi
  tmux_ kill-session -t "$scenario" 2>/dev/null
  sleep 0.2
  umount "$game_dir" || umount -l "$game_dir"
}

scenario_a_list_with_two_names_is_runtime_error_5() {
  # Replacing one name of a hard-linked list would split the two.
  local program_dir=$work/btq-two game_dir=$work/vorn-two
  make_module_dir "$program_dir"
  mkdir -p "$game_dir"
  printf 'SOME.EXE\r\n`0Some\r\n' >"$game_dir/3rdparty.dat"
  ln "$game_dir/3rdparty.dat" "$game_dir/other.dat"
  install_fails_with 5 "$program_dir" "$game_dir"
  ! ls "$game_dir"/BTQ?????.TMP >/dev/null 2>&1 || fail "a copy was left behind: $(ls -A "$game_dir")"
}

scenario_install_puts_the_entry_at_a_ctrl_z_far_from_the_end() {
  local program_dir=$work/btq-ctrlz game_dir=$work/vorn-ctrlz
  make_module_dir "$program_dir"
  mkdir -p "$game_dir"
  { printf 'SOME.EXE\r\n`0Some\r\n\032'; head -c 300 /dev/zero | tr '\0' x; } >"$game_dir/3rdparty.dat"
  install_from "$program_dir" "$game_dir" || return
  wait_for "$pause" || return
  expect_output "Beyond the quarry is now installed!"
  type_text 5
  expect_status 0
  local program_win game_win
  program_win=$(winpath "$program_dir" | sed 's/\\/\\\\/g')
  game_win=$(winpath "$game_dir" | sed 's/\\/\\\\/g')
  expect_file "$game_dir/3rdparty.dat" \
    "SOME.EXE\r\n\`0Some\r\n${program_win}\\\\BTQ.EXE * ${game_win}\\\\\r\n\`0Beyond The Quarry\r\n"
  [ "$(ls -A "$program_dir")" = BTQ.EXE ] || fail "left in the program directory: $(ls -A "$program_dir")"
}

configure_answers() {
  local turns=$1
  wait_for "$menu_prompt" || return 1
  type_text 3
  wait_for "Name of BBS? -> " || return 1
  # Esc takes back the whole line, Backspace one character.
  type_text "Wrong name"
  type_keys Escape
  type_text "Night Owl BBS"
  type_keys Enter
  wait_for "Pawn Shop Owner's name? -> " || return 1
  type_text "Sam"
  type_keys BSpace
  type_text "l"
  type_keys Enter
  wait_for "Max turns in game? -> " || return 1
  type_text "$turns"
  type_keys Enter
}

# Answers the last question of Configure with "Eastside" and saves.
save_as_eastside() {
  wait_for "Name the Ghetto -> " || return 1
  type_text "Eastside"
  type_keys Enter
  wait_for "Save this? (y/N) -> " || return 1
  type_text y
}

scenario_configure_saves_the_settings() {
  local program_dir=$work/cfg
  make_module_dir "$program_dir"
  start "$program_dir"
  configure_answers 25 || return
  save_as_eastside || return
  wait_for "$pause" || return
  expect_output "Configuration file saved."
  type_text 5
  expect_status 0
  expect_file "$program_dir/BTQ.CFG" 'Night Owl BBS\r\nSal\r\n25\r\n0\r\nEastside\r\n'
  [ "$(ls -A "$program_dir" | tr '\n' ' ')" = "BTQ.CFG BTQ.EXE " ] ||
    fail "left in the directory: $(ls -A "$program_dir")"
}

scenario_two_configures_at_once_leave_each_other_s_copy_alone() {
  # Configure A, from the menu, is held at the sync of its copy by strace's delay injection
  # (attached to A's process alone: wine's own processes outlive a run), and Configure B of the
  # same directory saves meanwhile. B's look for leftovers must leave A's copy, which A holds
  # locked until its rename, alone: both save, A, which renames last, wins, and nothing is left
  # beside the file. (Wine renames in its server, which both runs share, so the hold is at the
  # sync, the last call of A's own before the rename.)
  command -v strace >/dev/null || { echo "strace is not installed"; return; }
  strace -qq -o /dev/null true 2>/dev/null || {
    echo "strace may not trace processes here (no ptrace)"
    return
  }
  local dir=$work/cfg-two
  mkdir -p "$dir"
  printf 'MZ' >"$dir/BTQ.EXE"
  printf 'Old BBS\r\nOld Owner\r\n99\r\n0\r\nOld Ghetto\r\n' >"$dir/BTQ.CFG"
  local settings='Night Owl BBS\r\nSal\r\n25\r\n0\r\nEastside\r\n'
  start "$dir"
  wait_for "$menu_prompt" || return
  # The process whose command line is the program's Windows name.
  local pid="" proc want
  want=$(winpath "$program")
  for proc in /proc/[0-9]*; do
    [ "$(tr -d '\0' 2>/dev/null <"$proc/cmdline")" = "$want" ] && pid=${proc#/proc/}
  done
  [ -n "$pid" ] || { fail "no process of the program"; return; }
  strace -f -qq -o /dev/null -p "$pid" -e trace=fsync \
    -e inject=fsync:delay_enter=4000000:when=1 2>/dev/null &
  local tracer=$!
  traced() { ! grep -q '^TracerPid:[[:space:]]*0$' "/proc/$pid/status"; }
  poll_until "strace did not attach to the program" traced || return
  configure_answers 25 || return
  save_as_eastside || return
  local copy_size
  copy_size=$(printf "$settings" | wc -c)
  copy_written() {
    local copy
    for copy in "$dir"/BTQ?????.TMP; do
      [ -f "$copy" ] && [ "$(stat -c %s "$copy")" -eq "$copy_size" ] && return 0
    done
    return 1
  }
  poll_until "the held Configure never wrote its copy" copy_written || return
  run_without_console "$dir" configure --bbs-name "Other BBS" --pawn-shop-owner Sal \
    --max-turns 25 --ghetto-name Eastside
  [ "$status" -eq 0 ] || fail "the other Configure: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
  shows "Configuration file saved." && fail "the held Configure saved before the other one"
  wait_for "$pause" || return
  expect_output "Configuration file saved."
  type_text 5
  expect_status 0
  wait "$tracer"
  expect_file "$dir/BTQ.CFG" "$settings"
  [ "$(ls -A "$dir" | tr '\n' ' ')" = "BTQ.CFG BTQ.EXE " ] || fail "left in the directory: $(ls -A "$dir")"
}

scenario_unreadable_number_is_runtime_error_106() {
  local program_dir=$work/cfg106
  make_module_dir "$program_dir"
  start "$program_dir"
  configure_answers abc || return
  expect_status 106
  wait_for "Runtime error" || return
  expect_runtime_error 106
  [ "$(ls -A "$program_dir")" = BTQ.EXE ] || fail "left in the directory: $(ls -A "$program_dir")"
}

scenario_removed_program_directory_is_runtime_error_3() {
  # The program directory goes away while the program runs: Configure finds no path there, and
  # stops before its first question.
  local program_dir=$work/gone
  mkdir -p "$program_dir"
  start "$program_dir"
  wait_for "$menu_prompt" || return
  rmdir "$program_dir"
  type_text 3
  expect_status 3
  wait_for "Runtime error" || return
  expect_runtime_error 003
  expect_no_output "Name of BBS? -> "
}

scenario_closed_standard_handles_leave_the_program_working() {
  # Started without standard input the program reads the end of input at once; without its
  # output or error it runs as usual. (Under wine, closing input and output together hands the
  # program one pipe of wine's own for both, which it cannot tell from a real one.)
  local dir=$work/closed
  make_module_dir "$dir"
  local status=0
  (cd "$dir" && wine "$program" <&- >"$work/$scenario.in") || status=$?
  [ "$status" = 255 ] || fail "without input: status $status, wanted 255"
  tr -d '\r' <"$work/$scenario.in" | grep -qxF "$menu_prompt^C" ||
    fail "without input: no '^C' after the menu"
  status=0
  (cd "$dir" && printf 'x5' | wine "$program" >&-) || status=$?
  [ "$status" = 0 ] || fail "without output: status $status, wanted 0"
  status=0
  (cd "$dir" && printf '3B\rO\r25\rG\ry5' | wine "$program" 2>&- >/dev/null) || status=$?
  [ "$status" = 0 ] || fail "without error output: status $status, wanted 0"
  expect_file "$dir/BTQ.CFG" 'B\r\nO\r\n25\r\n0\r\nG\r\n'
}

# Alt combinations: a terminal sends Alt-x as Esc and x, which wine's console hands on as the
# key with Alt held. In a line, Alt-x, Alt-Backspace, Alt-Up and Ctrl-Up are ignored whole.
scenario_alt_keys_are_ignored_in_a_line() {
  local program_dir=$work/alt-line
  make_module_dir "$program_dir"
  start "$program_dir"
  wait_for "$menu_prompt" || return
  type_text 3
  wait_for "Name of BBS? -> " || return
  type_text "ab"
  type_keys M-x M-BSpace M-Up C-Up
  type_text "c"
  type_keys Enter
  wait_for "Pawn Shop Owner's name? -> " || return
  type_text "Sal"
  type_keys Enter
  wait_for "Max turns in game? -> " || return
  type_text "25"
  type_keys Enter
  save_as_eastside || return
  wait_for "$pause" || return
  type_text 5
  expect_status 0
  expect_file "$program_dir/BTQ.CFG" 'abc\r\nSal\r\n25\r\n0\r\nEastside\r\n'
}

scenario_alt_5_at_the_pause_does_not_quit() {
  start "$work"
  wait_for "$menu_prompt" || return
  type_text x
  wait_for "$pause" || return
  # Alt-5 is a key without a character: the next menu takes its scan code and pauses again.
  type_keys M-5
  poll_until "$pause did not show twice" shows_twice "$pause" || return
  has_ended && fail "Alt-5 ended the program"
  [ "$(count_output "$menu_prompt")" -eq 2 ] || fail "not two menus"
  type_text 5
  expect_status 0
}

scenario_alt_n_at_the_pause_starts_install() {
  make_module_dir "$work/alt-n"
  start "$work/alt-n"
  wait_for "$menu_prompt" || return
  type_text x
  wait_for "$pause" || return
  # Alt-N's scan code is the code of '1': the next menu takes it as Install.
  type_keys M-n
  wait_for "Path to VORN? -> " || return
  type_keys C-c
  expect_status 255
}

scenario_piped_input_gives_the_same_bytes_as_the_linux_build() {
  # Input and output not a console: the bytes go through the same key reader as on Linux, and
  # only text is written. Both builds must then write the same bytes and the same file.
  local linux_program=${BTQCFG_LINUX_PROGRAM:-$root/build/test/btqcfg}
  if [ ! -x "$linux_program" ]; then
    echo "the Linux program $linux_program is not built"
    return
  fi
  local row=0 keys
  for keys in '5' 'x\ry5' '3Night Owl BBS\rSal\r$1F\rEastside\ry5' '3B\rO\rabc\r'; do
    row=$((row + 1))
    local linux_dir=$work/pipe-linux-$row windows_dir=$work/pipe-windows-$row
    make_module_dir "$linux_dir" "$windows_dir"
    local linux_status=0 windows_status=0
    (cd "$linux_dir" && printf "$keys" | "$linux_program" >"$work/$scenario-$row.linux") ||
      linux_status=$?
    (cd "$windows_dir" && printf "$keys" | wine "$program" >"$work/$scenario-$row.windows") ||
      windows_status=$?
    [ "$linux_status" = "$windows_status" ] ||
      fail "keys '$keys': status $windows_status, the Linux build's $linux_status"
    cmp -s "$work/$scenario-$row.linux" "$work/$scenario-$row.windows" ||
      fail "keys '$keys': output differs: $(diff <(od -c "$work/$scenario-$row.linux") \
        <(od -c "$work/$scenario-$row.windows") | head -6)"
    diff -r "$linux_dir" "$windows_dir" >/dev/null ||
      fail "keys '$keys': the files differ: $(diff -r "$linux_dir" "$windows_dir" | head -6)"
  done
  [ -s "$work/pipe-linux-3/BTQ.CFG" ] || fail "the settings were not saved"
}

scenario_command_line_version_help_and_usage_error() {
  # Without a console: the lines are the Windows build's text lines, ending with CR LF.
  local version status
  version=$(sed -n 's/^BTQCFG_BUILT_VERSION:INTERNAL=//p' "$build/CMakeCache.txt")
  status=0
  (cd "$work" && wine "$program" --version >"$work/$scenario.stdout" 2>"$work/$scenario.stderr") ||
    status=$?
  [ "$status" -eq 0 ] || fail "--version ended with status $status"
  expect_file "$work/$scenario.stdout" "btqcfg $version\r\nCopyright (C) 2026 the btqcfg authors\r\n\
License MIT: <https://opensource.org/licenses/MIT>.\r\n\
There is NO WARRANTY, to the extent permitted by law.\r\n"
  [ ! -s "$work/$scenario.stderr" ] || fail "--version wrote to standard error"
  status=0
  (cd "$work" && wine "$program" --help >"$work/$scenario.stdout" 2>/dev/null) || status=$?
  [ "$status" -eq 0 ] || fail "--help ended with status $status"
  head -1 "$work/$scenario.stdout" | grep -qx $'Usage: btqcfg\r' || fail "--help: $(head -2 "$work/$scenario.stdout")"
  # As Windows programs take it.
  status=0
  (cd "$work" && wine "$program" '/?' >"$work/$scenario.stdout" 2>/dev/null) || status=$?
  [ "$status" -eq 0 ] || fail "/? ended with status $status"
  head -1 "$work/$scenario.stdout" | grep -qx $'Usage: btqcfg\r' || fail "/?: $(head -2 "$work/$scenario.stdout")"
  status=0
  (cd "$work" && wine "$program" --frobnicate >"$work/$scenario.stdout" 2>"$work/$scenario.stderr") ||
    status=$?
  [ "$status" -eq 64 ] || fail "an unknown option ended with status $status, not 64"
  [ ! -s "$work/$scenario.stdout" ] || fail "an unknown option wrote to standard output"
  expect_file "$work/$scenario.stderr" \
    "btqcfg: unknown option '--frobnicate'\r\nTry 'btqcfg --help' for more information.\r\n"
}

scenario_the_exe_carries_its_version() {
  # The version resource, whose strings are UTF-16: the file's properties show them.
  local version strings
  version=$(sed -n 's/^BTQCFG_BUILT_VERSION:INTERNAL=//p' "$build/CMakeCache.txt")
  strings=$(strings -el "$program")
  grep -qxF FileVersion <<<"$strings" || fail "btqcfg.exe has no version resource"
  grep -A1 -xF FileVersion <<<"$strings" | tail -1 | grep -qxF "$version" ||
    fail "its FileVersion is not $version: $(grep -A1 -xF FileVersion <<<"$strings")"
  grep -A1 -xF OriginalFilename <<<"$strings" | tail -1 | grep -qxF btqcfg.exe ||
    fail "its OriginalFilename is not btqcfg.exe"
}

scenario_command_line_install_and_uninstall() {
  local program_dir=$work/btq-cli game_dir=$work/vorn-cli
  mkdir -p "$program_dir" "$game_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  printf 'SOME.EXE\r\n`0Some Module\r\n' >"$game_dir/3rdparty.dat"
  local game_win program_win status
  game_win=$(winpath "$game_dir")
  program_win=$(winpath "$program_dir")
  # From another directory, naming the module directory with -C.
  local row=0 command want_status want_out
  for row in "install|0|Beyond the quarry is now installed!" \
    "install|0|Beyond the Quarry is already installed!"; do
    IFS='|' read -r command want_status want_out <<<"$row"
    status=0
    (cd "$work" && wine "$program" -C "$program_win" "$command" "$game_win" \
      >"$work/$scenario.stdout" 2>"$work/$scenario.stderr") || status=$?
    [ "$status" = "$want_status" ] || fail "$command: status $status, wanted $want_status"
    expect_file "$work/$scenario.stdout" "$want_out\r\n"
  done
  local program_esc game_esc
  program_esc=$(printf '%s' "$program_win" | sed 's/\\/\\\\/g')
  game_esc=$(printf '%s' "$game_win" | sed 's/\\/\\\\/g')
  expect_file "$game_dir/3rdparty.dat" \
    "SOME.EXE\r\n\`0Some Module\r\n${program_esc}\\\\BTQ.EXE * ${game_esc}\\\\\r\n\`0Beyond The Quarry\r\n"
  # From the module directory itself, and a game directory without a list.
  status=0
  (cd "$program_dir" && wine "$program" uninstall "$game_win" >"$work/$scenario.stdout") ||
    status=$?
  [ "$status" -eq 0 ] || fail "uninstall: status $status"
  expect_file "$work/$scenario.stdout" 'Beyond the Quarry has been removed!\r\n'
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some Module\r\n'
  status=0
  (cd "$program_dir" && wine "$program" install "$program_win" >"$work/$scenario.stdout") ||
    status=$?
  [ "$status" -eq 1 ] || fail "install without a list: status $status, wanted 1"
  [ "$(ls -A "$program_dir")" = BTQ.EXE ] ||
    fail "left in the module directory: $(ls -A "$program_dir")"
}

# A folder that DOSBox or vDos shows the game as a drive: the module's directory "btq" and the
# game's directory "Vorn" in it, the list holding another module's entry.
make_bbs_folder() {
  local bbs=$1
  mkdir -p "$bbs/btq" "$bbs/Vorn"
  printf 'MZ' >"$bbs/btq/BTQ.EXE"
  printf 'SOME.EXE\r\n`0Some Module\r\n' >"$bbs/Vorn/3rdparty.dat"
}

# Checks that the first line of FILE is exactly the one given (printf format), and the second a
# runtime-error line of ERROR.
expect_reason_and_runtime_error() {
  local file=$1 format=$2 error=$3
  cmp -s <(head -1 "$file") <(printf "$format") ||
    fail "the first line is $(head -1 "$file" | od -c | head -3)"
  sed -n 2p "$file" | tr -d '\r' | grep -qE "^Runtime error $error at [0-9A-F]{4}:[0-9A-F]{4}\.$" ||
    fail "no line 'Runtime error $error at XXXX:XXXX.' after it"
}

# Runs the program without a console from DIRECTORY with the arguments; its standard output and
# error go to the scenario's files, and `status` holds its exit status.
run_without_console() {
  local directory=$1
  shift
  status=0
  (cd "$directory" && wine "$program" "$@" >"$work/$scenario.stdout" 2>"$work/$scenario.stderr") ||
    status=$?
}

# --in-place writes the list where it lies, through a marker, as on Linux: the list keeps its file
# (its number, as Linux sees it under Z:), and nothing is left beside it.
scenario_in_place_keeps_the_lists_file() {
  local program_dir=$work/btq-in-place game_dir=$work/vorn-in-place
  mkdir -p "$program_dir" "$game_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  printf 'SOME.EXE\r\n`0Some Module\r\n' >"$game_dir/3rdparty.dat"
  local number status row command want_out
  number=$(stat -c %i "$game_dir/3rdparty.dat")
  for row in "install|Beyond the quarry is now installed!" \
    "uninstall|Beyond the Quarry has been removed!"; do
    IFS='|' read -r command want_out <<<"$row"
    status=0
    (cd "$program_dir" && wine "$program" "$command" --in-place "$(winpath "$game_dir")" \
      >"$work/$scenario.stdout" 2>"$work/$scenario.stderr") || status=$?
    [ "$status" -eq 0 ] || fail "$command --in-place: status $status: $(cat "$work/$scenario.stderr")"
    expect_file "$work/$scenario.stdout" "$want_out\r\n"
    [ "$(stat -c %i "$game_dir/3rdparty.dat")" = "$number" ] ||
      fail "$command --in-place: the list is another file"
    [ "$(ls -A "$game_dir")" = 3rdparty.dat ] ||
      fail "$command --in-place left beside the list: $(ls -A "$game_dir")"
  done
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some Module\r\n'
}

scenario_drive_map_writes_the_entry_the_game_reads() {
  local bbs=$work/bbs-map outside=$work/outside-map
  make_bbs_folder "$bbs"
  mkdir -p "$outside"
  printf 'SOME.EXE\r\n`0Some\r\n' >"$outside/3rdparty.dat"
  local drive bbs_win
  bbs_win=$(winpath "$bbs")
  drive="D:=$bbs_win"
  local other='SOME.EXE\r\n`0Some Module\r\n' entry='D:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n`0Beyond The Quarry\r\n'
  # In DOS form, in another case than the folder, and as a Windows folder: one spelling.
  run_without_console "$bbs/btq" --drive "$drive" install 'd:\vorn'
  [ "$status" -eq 0 ] || fail "install d:\\vorn: status $status: $(cat "$work/$scenario.stderr")"
  expect_file "$work/$scenario.stdout" 'Beyond the quarry is now installed!\r\n'
  expect_file "$bbs/Vorn/3rdparty.dat" "$other$entry"
  run_without_console "$bbs/btq" --drive "$drive" install 'D:\VORN\'
  expect_file "$work/$scenario.stdout" 'Beyond the Quarry is already installed!\r\n'
  expect_file "$bbs/Vorn/3rdparty.dat" "$other$entry"
  run_without_console "$bbs/btq" --drive "$drive" install "$bbs_win\\vorn"
  expect_file "$work/$scenario.stdout" 'Beyond the Quarry is already installed!\r\n'
  # From the environment, the module directory given with -C.
  status=0
  (cd "$work" && BTQCFG_DRIVES="$drive" wine "$program" -C "$bbs_win\\btq" \
    uninstall 'D:\VORN' >"$work/$scenario.stdout" 2>"$work/$scenario.stderr") || status=$?
  [ "$status" -eq 0 ] || fail "uninstall: status $status: $(cat "$work/$scenario.stderr")"
  expect_file "$work/$scenario.stdout" 'Beyond the Quarry has been removed!\r\n'
  expect_file "$bbs/Vorn/3rdparty.dat" "$other"
  # What the game cannot see: runtime error 3, the reason on standard error, nothing written.
  local outside_win
  outside_win=$(winpath "$outside")
  run_without_console "$bbs/btq" --drive "$drive" install "$outside_win"
  [ "$status" -eq 3 ] || fail "a game directory outside the map: status $status, wanted 3"
  expect_reason_and_runtime_error "$work/$scenario.stderr" \
    "btqcfg: $(printf '%s' "$outside_win" | sed 's/\\/\\\\/g')\\\\: outside every folder of the drive map\r\n" 003
  expect_file "$outside/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
  run_without_console "$bbs/btq" --drive "$drive" install 'D:\VORN GAME'
  [ "$status" -eq 3 ] || fail "a spaced name: status $status, wanted 3"
  expect_reason_and_runtime_error "$work/$scenario.stderr" \
    "btqcfg: D:\\\\VORN GAME: 'VORN GAME' is no DOS name: it holds a space\r\n" 003
  # A folder of the map that is not there is named where it leaves the module directory outside.
  run_without_console "$bbs/btq" --drive "D:=$bbs_win\\bsb" install 'D:\VORN'
  [ "$status" -eq 3 ] || fail "a mistyped folder: status $status, wanted 3"
  expect_reason_and_runtime_error "$work/$scenario.stderr" \
    "btqcfg: $(printf '%s' "$bbs_win" | sed 's/\\/\\\\/g')\\\\btq\\\\: outside every folder of the drive map; the folder $(printf '%s' "$bbs_win" | sed 's/\\/\\\\/g')\\\\bsb\\\\ of drive D: does not exist\r\n" 003
  run_without_console "$bbs/btq" --drive 'D:relative' install 'D:\VORN'
  [ "$status" -eq 64 ] || fail "a malformed map: status $status, wanted 64"
  expect_file "$bbs/Vorn/3rdparty.dat" "$other"
  [ "$(ls -A "$bbs/btq")" = BTQ.EXE ] || fail "left in the module directory: $(ls -A "$bbs/btq")"
}

scenario_drive_map_on_the_hosts_own_letter_in_the_menu() {
  # As "--drive C:=C:\BBS": the drive letter the game sees is one the host has too, and a path
  # with that letter is the game's, found again in another case as DOS finds it.
  local bbs=$work/bbs-own-letter
  make_bbs_folder "$bbs"
  start "$bbs/btq" wine "$program" --drive "Z:=$(winpath "$bbs")"
  wait_for "$menu_prompt" || return
  type_text 1
  wait_for "Path to VORN? -> " || return
  type_text 'Z:\VORN'
  type_keys Enter
  wait_for "Beyond the quarry is now installed!" || return
  wait_for "$pause" || return
  type_text x
  poll_until "no fresh menu after the pause" shows_twice "$menu_prompt" || return
  sleep 0.3
  type_text 2
  wait_for "Path to VORN -> " || return
  type_text 'z:\vorn'
  type_keys Enter
  wait_for "Beyond the Quarry has been removed!" || return
  type_text 5
  expect_status 0
  expect_file "$bbs/Vorn/3rdparty.dat" 'SOME.EXE\r\n`0Some Module\r\n'
}

scenario_the_menus_entry_is_found_in_any_spelling_of_its_directory() {
  # The menu writes the game directory as typed, relative to the module directory here, and
  # finds that entry again however the directory is typed, as Windows compares names.
  local bbs=$work/bbs-menu-spellings game_win
  make_bbs_folder "$bbs"
  game_win=$(winpath "$bbs/Vorn")
  start "$bbs/btq"
  wait_for "$menu_prompt" || return
  type_text 1
  wait_for "Path to VORN? -> " || return
  type_text '..\Vorn'
  type_keys Enter
  wait_for "Beyond the quarry is now installed!" || return
  wait_for "$pause" || return
  type_text x
  poll_until "no fresh menu after the pause" shows_twice "$menu_prompt" || return
  sleep 0.3
  type_text 1
  poll_until "no second install prompt" shows_twice "Path to VORN? -> " || return
  type_text "$(tr '[:lower:]' '[:upper:]' <<<"$game_win")"
  type_keys Enter
  wait_for "Beyond the Quarry is already installed!" || return
  poll_until "no second pause" shows_twice "$pause" || return
  sleep 0.3
  type_text x
  poll_until "no third menu after the pause" shows_thrice "$menu_prompt" || return
  sleep 0.3
  type_text 2
  wait_for "Path to VORN -> " || return
  type_text "${game_win//\\//}/"
  type_keys Enter
  wait_for "Beyond the Quarry has been removed!" || return
  type_text 5
  expect_status 0
  expect_file "$bbs/Vorn/3rdparty.dat" 'SOME.EXE\r\n`0Some Module\r\n'
}

# ---- One code page from the keyboard to the disk

# The text (UTF-8) in code page PAGE.
in_page() {
  local charset=CP$1
  [ "$1" != 65001 ] || charset=UTF-8
  printf '%s' "$2" | iconv -f UTF-8 -t "$charset"
}

# Checks that FILE holds exactly the bytes of the file WANT.
expect_same_file() {
  local file=$1 want=$2
  if [ ! -f "$file" ]; then
    fail "$(basename "$file") is missing"
  elif ! cmp -s "$file" "$want"; then
    fail "$(basename "$file") holds $(od -c "$file" | head -4), wanted $(od -c "$want" | head -4)"
  fi
}

# Writes to FILE a list of one other module's line and, with PAGE, PROGRAM_DIR and GAME_DIR,
# the entry of PROGRAM_DIR for GAME_DIR spelt in code page PAGE.
write_list() {
  local file=$1 page=${2:-} program_dir=${3:-} game_dir=${4:-}
  { printf 'SOME.EXE\r\n`0Some\r\n'
    if [ -n "$page" ]; then
      printf '%s\\BTQ.EXE * %s\\\r\n`0Beyond The Quarry\r\n' \
        "$(in_page "$page" "$(winpath "$program_dir")")" "$(in_page "$page" "$(winpath "$game_dir")")"
    fi; } >"$file"
}

scenario_code_page_conversions() {
  local status=0
  wine "$build/btqcfg_code_page_check.exe" >"$work/$scenario.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "the conversions failed: $(tr -d '\r' <"$work/$scenario.out")"
}

scenario_path_name_rules() {
  local status=0
  wine "$build/btqcfg_path_names_check.exe" >"$work/$scenario.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "the rules failed: $(tr -d '\r' <"$work/$scenario.out")"
}

scenario_a_typed_path_names_the_directory_typed() {
  # o with diaeresis is 0x94 in code page 437, and 0x94 is a right quote in code page 1252: the
  # typed name must open "vörn", not "v”rn".
  local program_dir=$work/mödul game_dir=$work/vörn other_dir=$work/v”rn
  make_module_dir "$program_dir"
  mkdir -p "$game_dir" "$other_dir"
  write_list "$game_dir/3rdparty.dat"
  write_list "$other_dir/3rdparty.dat"
  cp "$other_dir/3rdparty.dat" "$work/$scenario.other"
  write_list "$work/$scenario.installed" 437 "$program_dir" "$game_dir"
  install_from "$program_dir" "$game_dir" || return
  wait_for "$pause" || return
  expect_output "Path to VORN? -> $(winpath "$game_dir")\\"
  expect_output "Beyond the quarry is now installed!"
  type_text 5
  expect_status 0
  expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.installed"
  expect_same_file "$other_dir/3rdparty.dat" "$work/$scenario.other"
  tmux_ kill-session -t "$scenario" 2>/dev/null
  rm -f "$work/$scenario.out"
  uninstall_from "$program_dir" "$game_dir" || return
  wait_for "$pause" || return
  expect_output "Beyond the Quarry has been removed!"
  type_text 5
  expect_status 0
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
  expect_same_file "$other_dir/3rdparty.dat" "$work/$scenario.other"
  [ "$(ls -A "$program_dir")" = BTQ.EXE ] || fail "left in the module directory: $(ls -A "$program_dir")"
}

# Configure's dialogue, with a right quote and a Cyrillic letter typed into the name of the BBS:
# a right quote would be '"' by best fit, and the letter "?"; neither is in code page 437, so
# neither enters the line, and the echo shows what it holds. Then saved, and the menu left.
configure_with_keys_437_lacks() {
  wait_for "Name of BBS? -> " || return
  type_text "vö”Жrn"
  type_keys Enter
  wait_for "Pawn Shop Owner's name? -> " || return
  screen | grep -qxF "Name of BBS? -> vörn" || fail "the echo is not 'vörn': $(screen | grep BBS)"
  type_text "Sal"
  type_keys Enter
  wait_for "Max turns in game? -> " || return
  type_text "25"
  type_keys Enter
  save_as_eastside || return
  wait_for "$pause" || return
  type_text 5
  expect_status 0
}

scenario_keys_the_code_page_lacks_type_nothing() {
  local program_dir=$work/cp-keys
  make_module_dir "$program_dir"
  start "$program_dir"
  wait_for "$menu_prompt" || return
  type_text 3
  configure_with_keys_437_lacks || return
  expect_file "$program_dir/BTQ.CFG" 'v\x94rn\r\nSal\r\n25\r\n0\r\nEastside\r\n'
}

scenario_a_module_directory_the_code_page_cannot_spell_is_runtime_error_3() {
  # Cyrillic is not in code page 437: the entry would name "??????\BTQ.EXE", which no one can
  # start or remove.
  local program_dir=$work/модуль game_dir=$work/vorn-cyr
  mkdir -p "$program_dir" "$game_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  write_list "$game_dir/3rdparty.dat"
  cp "$game_dir/3rdparty.dat" "$work/$scenario.before"
  # The menu's Install looks into the module directory before its question, and stops there.
  start "$program_dir"
  wait_for "$menu_prompt" || return
  type_text 1
  expect_status 3
  wait_for "Runtime error" || return
  expect_runtime_error 003
  expect_no_output "Path to VORN? -> "
  expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.before"
  # Scripted: Install, Uninstall, and Configure, which would write BTQ.CFG there; the line on
  # standard error names the directory with the characters the page lacks as code points.
  local named
  named="$(winpath "$work")\\<U+043C><U+043E><U+0434><U+0443><U+043B><U+044C>"
  local command status
  for command in "install $(winpath "$game_dir")" "uninstall $(winpath "$game_dir")" \
    "configure --bbs-name B --pawn-shop-owner O --max-turns 25 --ghetto-name G"; do
    status=0
    # shellcheck disable=SC2086
    (cd "$program_dir" && wine "$program" $command >"$work/$scenario.stdout" \
      2>"$work/$scenario.stderr") || status=$?
    [ "$status" -eq 3 ] || fail "${command%% *}: status $status, wanted 3"
    [ ! -s "$work/$scenario.stdout" ] || fail "${command%% *}: wrote to standard output"
    head -1 "$work/$scenario.stderr" | grep -qxF "btqcfg: $named: code page 437 cannot hold the name"$'\r' ||
      fail "${command%% *}: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
    sed -n 2p "$work/$scenario.stderr" | tr -d '\r' |
      grep -qE '^Runtime error 003 at [0-9A-F]{4}:[0-9A-F]{4}\.$' ||
      fail "${command%% *}: no runtime-error line"
  done
  expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.before"
  [ "$(ls -A "$program_dir")" = BTQ.EXE ] || fail "left in the module directory: $(ls -A "$program_dir")"
}

scenario_an_argument_the_code_page_cannot_hold_is_a_usage_error() {
  local program_dir=$work/btq-args game_dir=$work/игра quote_dir=$work/v”rn-args
  local cyrillic_module=$work/модуль-args
  mkdir -p "$program_dir" "$game_dir" "$quote_dir" "$cyrillic_module"
  write_list "$game_dir/3rdparty.dat"
  write_list "$quote_dir/3rdparty.dat"
  local game_win quote_win module_win
  game_win=$(winpath "$game_dir")
  quote_win=$(winpath "$quote_dir")
  module_win=$(winpath "$cyrillic_module")
  local escaped_game=${game_win%игра}'<U+0438><U+0433><U+0440><U+0430>'
  # Each row: the argument as the message shows it, its number, then the arguments.
  local row shown number arguments
  for row in "$escaped_game|2|install|$game_win" \
    "${quote_win%”rn-args}<U+201D>rn-args|4|-C|$(winpath "$program_dir")|uninstall|$quote_win" \
    "${module_win%модуль-args}<U+043C><U+043E><U+0434><U+0443><U+043B><U+044C>-args|2|-C|$module_win|install|$(winpath "$work")" \
    "<U+0416><U+0443><U+043A>|5|configure|--max-turns|25|--bbs-name|Жук|--pawn-shop-owner|O|--ghetto-name|G"; do
    IFS='|' read -r -a arguments <<<"$row"
    shown=${arguments[0]}
    number=${arguments[1]}
    arguments=("${arguments[@]:2}")
    local status=0
    (cd "$program_dir" && wine "$program" "${arguments[@]}" \
      >"$work/$scenario.stdout" 2>"$work/$scenario.stderr") || status=$?
    [ "$status" -eq 64 ] || fail "${arguments[*]}: status $status, wanted 64"
    [ ! -s "$work/$scenario.stdout" ] || fail "${arguments[0]}: wrote to standard output"
    printf "btqcfg: code page 437 cannot hold argument %s, '%s'\r\n%s\r\n" "$number" "$shown" \
      "Try 'btqcfg --help' for more information." >"$work/$scenario.want"
    cmp -s "$work/$scenario.stderr" "$work/$scenario.want" ||
      fail "${arguments[*]}: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
  done
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
  expect_file "$quote_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
  [ -z "$(ls -A "$program_dir")" ] || fail "left in the module directory: $(ls -A "$program_dir")"
}

scenario_the_console_code_page_is_the_one_used() {
  # The console's input code page set with chcp where the OEM code page is 437: a module
  # directory and a typed game directory in that page's characters work, spelt in that page,
  # and Backspace takes back a character of the page whole, as many bytes as it has.
  local base=$scenario scenario row page module game extra
  for row in "866|модуль-866|игра-866|Ж" "932|モジュール-932|ゲーム-932|日"; do
    IFS='|' read -r page module game extra <<<"$row"
    scenario=$base-$page
    local program_dir=$work/$module game_dir=$work/$game
    make_module_dir "$program_dir"
    mkdir -p "$game_dir"
    write_list "$game_dir/3rdparty.dat"
    write_list "$work/$scenario.installed" "$page" "$program_dir" "$game_dir"
    start "$program_dir" wine cmd /c "chcp $page >NUL & $(winpath "$program")"
    wait_for "$menu_prompt" || return
    type_text 1
    wait_for "Path to VORN? -> " || return
    type_text "$(winpath "$game_dir")$extra"
    type_keys BSpace Enter
    wait_for "$pause" || return
    expect_output "Beyond the quarry is now installed!"
    type_text 5
    expect_status 0
    expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.installed"
    tmux_ kill-session -t "$scenario" 2>/dev/null
  done
}

scenario_a_console_in_utf8_writes_the_oem_code_page() {
  # Under chcp 65001 the game and the module still read their files in a DOS code page, the OEM
  # one (437 here): the entry and BTQ.CFG are written in it, whether typed, piped or given, and
  # what it cannot spell is refused as in any other page.
  local program_dir=$work/mödul-65001 game_dir=$work/vörn-65001 cyrillic=$work/модуль-65001
  mkdir -p "$program_dir" "$game_dir" "$cyrillic"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  printf 'MZ' >"$cyrillic/BTQ.EXE"
  write_list "$game_dir/3rdparty.dat"
  write_list "$work/$scenario.installed" 437 "$program_dir" "$game_dir"
  start "$program_dir" wine cmd /c "chcp 65001 >NUL & $(winpath "$program")"
  wait_for "$menu_prompt" || return
  type_text 1
  wait_for "Path to VORN? -> " || return
  # A character typed and taken back whole: one byte in the page.
  type_text "$(winpath "$game_dir")é"
  type_keys BSpace Enter
  wait_for "$pause" || return
  expect_output "Beyond the quarry is now installed!"
  type_text x
  poll_until "no fresh menu after the pause" shows_twice "$menu_prompt" || return
  sleep 0.3
  type_text 3
  configure_with_keys_437_lacks || return
  expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.installed"
  expect_file "$program_dir/BTQ.CFG" 'v\x94rn\r\nSal\r\n25\r\n0\r\nEastside\r\n'
  # Piped: the bytes are UTF-8, the console's page, each character one key spelt in 437.
  printf '3v\xc3\xb6\xc3\xa9\brn\rO\r25\rG\ry5' >"$work/$scenario.keys"
  run_in_page 65001 "$program_dir" "<$(winpath "$work/$scenario.keys")"
  [ "$status" -eq 0 ] || fail "piped: status $status"
  expect_file "$program_dir/BTQ.CFG" 'v\x94rn\r\nO\r\n25\r\n0\r\nG\r\n'
  # Given as arguments.
  run_in_page 65001 "$program_dir" configure --bbs-name Grüße --pawn-shop-owner O --max-turns 25 \
    --ghetto-name G
  [ "$status" -eq 0 ] || fail "configure: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
  expect_file "$program_dir/BTQ.CFG" 'Gr\x81\xe1e\r\nO\r\n25\r\n0\r\nG\r\n'
  run_in_page 65001 "$program_dir" configure --bbs-name Жук
  [ "$status" -eq 64 ] || fail "configure --bbs-name Жук: status $status, wanted 64"
  tr -d '\r' <"$work/$scenario.stderr" | head -1 |
    grep -qxF "btqcfg: code page 437 cannot hold argument 3, '<U+0416><U+0443><U+043A>'" ||
    fail "configure --bbs-name Жук: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
  expect_file "$program_dir/BTQ.CFG" 'Gr\x81\xe1e\r\nO\r\n25\r\n0\r\nG\r\n'
  # A module directory the page cannot spell, which the entry would name.
  run_in_page 65001 "$cyrillic" install "$(winpath "$game_dir")"
  [ "$status" -eq 3 ] || fail "install from $cyrillic: status $status, wanted 3"
  tr -d '\r' <"$work/$scenario.stderr" | head -1 | grep -qF ": code page 437 cannot hold the name" ||
    fail "install from $cyrillic: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
  expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.installed"
}

scenario_the_code_page_option_and_variable_are_usage_errors() {
  # Every text is in the one code page of the DOS side: neither is taken, and neither is passed
  # over in silence, for a command or for the menu.
  local program_dir=$work/cp-usage
  mkdir -p "$program_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  local why="is not taken on Windows, where every text is in the console's code page (the OEM \
code page in place of UTF-8), as the game and the module read it"
  local arguments
  for arguments in "status $(winpath "$work")" ""; do
    # shellcheck disable=SC2086
    BTQCFG_CODE_PAGE=850 run_without_console "$program_dir" $arguments
    [ "$status" -eq 64 ] || fail "BTQCFG_CODE_PAGE, '$arguments': status $status, wanted 64"
    tr -d '\r' <"$work/$scenario.stderr" | head -1 | grep -qxF "btqcfg: BTQCFG_CODE_PAGE $why" ||
      fail "BTQCFG_CODE_PAGE, '$arguments': standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
    [ ! -s "$work/$scenario.stdout" ] || fail "BTQCFG_CODE_PAGE, '$arguments': wrote to standard output"
  done
  run_without_console "$program_dir" --code-page 850 status "$(winpath "$work")"
  [ "$status" -eq 64 ] || fail "--code-page: status $status, wanted 64"
  tr -d '\r' <"$work/$scenario.stderr" | head -1 | grep -qxF "btqcfg: --code-page $why" ||
    fail "--code-page: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
  [ "$(ls -A "$program_dir")" = BTQ.EXE ] || fail "left in the module directory: $(ls -A "$program_dir")"
}

scenario_without_a_console_the_oem_code_page_is_used() {
  # No console at all (no terminal): the OEM code page, 437, in which o with diaeresis is 0x94,
  # not the ANSI code page 1252, in which it is 0xF6; the module directory, taken from the
  # system, and the game directory, an argument, are spelt alike.
  local program_dir=$work/mödul-oem game_dir=$work/vörn-oem
  mkdir -p "$program_dir" "$game_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  write_list "$game_dir/3rdparty.dat"
  write_list "$work/$scenario.installed" 437 "$program_dir" "$game_dir"
  local status=0
  (cd "$program_dir" && wine "$program" install "$(winpath "$game_dir")" </dev/null \
    >"$work/$scenario.stdout" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "status $status: $(tr -d '\r' <"$work/$scenario.stdout")"
  expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.installed"
}

scenario_piped_bytes_are_characters_of_the_code_page() {
  # Without a console the bytes are those of code page 437, one character each, even where they
  # would make a UTF-8 character: Backspace takes back one byte.
  local program_dir=$work/cp-piped
  make_module_dir "$program_dir"
  local status=0
  (cd "$program_dir" && printf '3v\xc3\xb6\bn\rO\r25\rG\ry5' | wine "$program" >/dev/null) ||
    status=$?
  [ "$status" -eq 0 ] || fail "status $status"
  expect_file "$program_dir/BTQ.CFG" 'v\xc3n\r\nO\r\n25\r\n0\r\nG\r\n'
}

scenario_the_echo_shows_the_typed_character_whatever_the_output_code_page() {
  # The output code page 1252 beside the input code page 437: the byte 0x94 of a typed o with
  # diaeresis would show as a right quote if it went to the console as a byte.
  local program_dir=$work/cp-echo
  make_module_dir "$program_dir"
  start "$program_dir" wine "$build/btqcfg_output_code_page_launcher.exe" 1252 "$(winpath "$program")"
  wait_for "$menu_prompt" || return
  type_text 3
  wait_for "Name of BBS? -> " || return
  type_text "vörn"
  wait_for "vörn" || return
  screen | grep -qxF "Name of BBS? -> vörn" || fail "the echo is not 'vörn': $(screen | grep BBS)"
  type_keys C-c
  expect_status 255
  [ "$(ls -A "$program_dir")" = BTQ.EXE ] || fail "left in the directory: $(ls -A "$program_dir")"
}

scenario_zip_holds_the_stripped_program_and_its_documents() {
  local version zip unpacked
  version=$(sed -n 's/^BTQCFG_BUILT_VERSION:INTERNAL=//p' "$build/CMakeCache.txt")
  zip=$build/btqcfg-$version-$zip_suffix.zip
  [ -f "$zip" ] || { fail "the target zip made no $(basename "$zip")"; return; }
  unpacked=$work/$scenario
  mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$zip") || { fail "cannot unpack $zip"; return; }
  local top=btqcfg-$version-$zip_suffix
  local listing
  listing=$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')
  [ "$listing" = "./$top/LICENSE.txt ./$top/README.txt ./$top/btqcfg.exe ./$top/btqcfg.html " ] ||
    fail "the zip holds: $listing"
  local text
  for text in README.txt LICENSE.txt; do
    # Windows text: every line ends with CR LF.
    [ -s "$unpacked/$top/$text" ] || { fail "$text is empty"; continue; }
    ! grep -qv $'\r$' "$unpacked/$top/$text" || fail "$text has a line without CR LF"
  done
  head -1 "$unpacked/$top/README.txt" | grep -qx $'btqcfg '"$version"$' for Windows\r' ||
    fail "README.txt begins: $(head -1 "$unpacked/$top/README.txt")"
  head -1 "$unpacked/$top/LICENSE.txt" | grep -qx $'MIT License\r' ||
    fail "LICENSE.txt begins: $(head -1 "$unpacked/$top/LICENSE.txt")"
  grep -qF '<title>BTQCFG(1)</title>' "$unpacked/$top/btqcfg.html" ||
    fail "btqcfg.html is not the manual page"
  local sections
  sections=$("$triplet-objdump" -h "$unpacked/$top/btqcfg.exe" | awk '$2 ~ /^\./ {print $2}')
  ! grep -q '^\.debug' <<<"$sections" || fail "btqcfg.exe keeps its debug sections: $sections"
  local format want_format=pei-x86-64
  [ "$triplet" = x86_64-w64-mingw32 ] || want_format=pei-i386
  format=$("$triplet-objdump" -f "$unpacked/$top/btqcfg.exe" | sed -n 's/.*file format //p')
  [ "$format" = "$want_format" ] || fail "btqcfg.exe is $format, not $want_format"
  local status=0
  (cd "$work" && wine "$unpacked/$top/btqcfg.exe" --version >"$work/$scenario.stdout") ||
    status=$?
  [ "$status" -eq 0 ] || fail "the unpacked btqcfg.exe --version ended with status $status"
  head -1 "$work/$scenario.stdout" | grep -qx $'btqcfg '"$version"$'\r' ||
    fail "the unpacked btqcfg.exe --version printed: $(head -1 "$work/$scenario.stdout")"
}

scenario_command_line_errors_name_the_file_on_standard_error() {
  local program_dir=$work/btq-cli-errors game_dir=$work/vorn-cli-errors
  mkdir -p "$program_dir" "$game_dir"
  printf 'SOME.EXE\r\n`0Some\r\n' >"$game_dir/3rdparty.dat"
  local game_win program_win status
  game_win=$(winpath "$game_dir")
  program_win=$(winpath "$program_dir")
  # No module program in the module directory: refused with 2, the directory named, nothing
  # on standard output.
  status=0
  (cd "$program_dir" && wine "$program" install "$game_win" \
    >"$work/$scenario.stdout" 2>"$work/$scenario.stderr") || status=$?
  [ "$status" -eq 2 ] || fail "install without BTQ.EXE: status $status, wanted 2"
  [ ! -s "$work/$scenario.stdout" ] || fail "install without BTQ.EXE wrote to standard output"
  tr -d '\r' <"$work/$scenario.stderr" | head -1 |
    grep -qxF "btqcfg: $program_win\\: no BTQ.EXE here, so this is not the module's directory (--force goes on all the same)" ||
    fail "install without BTQ.EXE: $(head -2 "$work/$scenario.stderr")"
  tr -d '\r' <"$work/$scenario.stderr" | tail -1 |
    grep -qE '^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$' || fail "no runtime error 002"
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
  # Found in any case; status tells before and after.
  printf 'MZ' >"$program_dir/btq.exe"
  status=0
  (cd "$program_dir" && wine "$program" status "$game_win" >"$work/$scenario.stdout") || status=$?
  [ "$status" -eq 1 ] || fail "status before install: $status, wanted 1"
  expect_file "$work/$scenario.stdout" 'Beyond the Quarry is not installed.\r\n'
  (cd "$program_dir" && wine "$program" install "$game_win" >/dev/null) ||
    fail "install with btq.exe failed"
  status=0
  (cd "$program_dir" && wine "$program" status "$game_win" >"$work/$scenario.stdout") || status=$?
  [ "$status" -eq 0 ] || fail "status after install: $status, wanted 0"
  # A read-only list: its name and the cause on standard error.
  chmod 0444 "$game_dir/3rdparty.dat"
  status=0
  (cd "$program_dir" && wine "$program" uninstall "$game_win" \
    >"$work/$scenario.stdout" 2>"$work/$scenario.stderr") || status=$?
  chmod 0644 "$game_dir/3rdparty.dat"
  [ "$status" -eq 5 ] || fail "uninstall of a read-only list: status $status, wanted 5"
  [ ! -s "$work/$scenario.stdout" ] || fail "a read-only list wrote to standard output"
  tr -d '\r' <"$work/$scenario.stderr" | head -1 |
    grep -qxF "btqcfg: $game_win\\3rdparty.dat: read-only" ||
    fail "uninstall of a read-only list: $(head -2 "$work/$scenario.stderr")"
  # One setting changed, the others kept, and the same again left alone.
  (cd "$program_dir" && wine "$program" configure --bbs-name 'Night Owl BBS' \
    --pawn-shop-owner Sal --max-turns 25 --ghetto-name Eastside >/dev/null) ||
    fail "configure failed"
  (cd "$program_dir" && wine "$program" configure --max-turns 30 >/dev/null) ||
    fail "configure of one setting failed"
  expect_file "$program_dir/BTQ.CFG" 'Night Owl BBS\r\nSal\r\n30\r\n0\r\nEastside\r\n'
  (cd "$program_dir" && wine "$program" configure --max-turns 30 >"$work/$scenario.stdout") ||
    fail "configure of the same setting failed"
  expect_file "$work/$scenario.stdout" 'Configuration file unchanged.\r\n'
  (cd "$program_dir" && wine "$program" show >"$work/$scenario.stdout") || fail "show failed"
  # Compared without expect_file, whose printf would take the leading dashes for an option.
  cmp -s "$work/$scenario.stdout" <(printf -- "--bbs-name 'Night Owl BBS'\r\n--pawn-shop-owner \
'Sal'\r\n--max-turns 30\r\n--ghetto-name 'Eastside'\r\n") ||
    fail "show printed $(od -c "$work/$scenario.stdout" | head -5)"
}

scenario_a_file_held_open_without_sharing_is_status_5() {
  # Another program holds the list (or the settings file) open and shares it with no one: a
  # script must not take it for a missing one; or shares it for reading only, and then it
  # cannot be replaced, which the system reports as access denied. Each row: how it is shared
  # ("none" or "read"), the file held, its contents ("entry": the list with this module's
  # entry), then the arguments.
  local program_dir=$work/btq-held game_dir=$work/vorn-held
  mkdir -p "$program_dir" "$game_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  local game_win program_win
  game_win=$(winpath "$game_dir")
  program_win=$(winpath "$program_dir")
  local row file contents arguments
  local share sharing
  for row in "none|$game_dir/3rdparty.dat|SOME.EXE\r\n\`0Some|install|$game_win" \
    "none|$game_dir/3rdparty.dat|SOME.EXE\r\n\`0Some|uninstall|$game_win" \
    "none|$game_dir/3rdparty.dat|SOME.EXE\r\n\`0Some|status|$game_win" \
    "none|$program_dir/BTQ.CFG|B\r\nO\r\n25\r\n0\r\nG|show" \
    "none|$program_dir/BTQ.CFG|B\r\nO\r\n25\r\n0\r\nG|configure|--max-turns|30" \
    "read|$game_dir/3rdparty.dat|SOME.EXE\r\n\`0Some|install|$game_win" \
    "read|$game_dir/3rdparty.dat|entry|uninstall|$game_win" \
    "read|$program_dir/BTQ.CFG|B\r\nO\r\n25\r\n0\r\nG|configure|--max-turns|30"; do
    IFS='|' read -r -a arguments <<<"$row"
    share=${arguments[0]}
    file=${arguments[1]}
    contents=${arguments[2]}
    arguments=("${arguments[@]:3}")
    sharing=()
    [ "$share" = none ] || sharing=("$share")
    rm -f "$game_dir/3rdparty.dat" "$program_dir/BTQ.CFG" "$work/$scenario.go" \
      "$work/$scenario.held"
    if [ "$contents" = entry ]; then
      write_list_with_entry "$program_dir" "$game_dir" "$file"
    else
      printf "$contents\r\n" >"$file"
    fi
    cp "$file" "$work/$scenario.before"
    wine "$build/btqcfg_hold_open.exe" "$(winpath "$file")" "$(winpath "$work/$scenario.go")" \
      "${sharing[@]}" >"$work/$scenario.held" 2>&1 &
    local holder=$!
    poll_until "the file was not held" grep -qs held "$work/$scenario.held" || {
      touch "$work/$scenario.go"
      wait "$holder"
      return
    }
    local status=0
    (cd "$program_dir" && wine "$program" "${arguments[@]}" >"$work/$scenario.stdout" \
      2>"$work/$scenario.stderr") || status=$?
    touch "$work/$scenario.go"
    wait "$holder"
    [ "$status" -eq 5 ] || fail "${arguments[*]}: status $status, wanted 5"
    [ ! -s "$work/$scenario.stdout" ] ||
      fail "${arguments[*]}: wrote to standard output: $(tr -d '\r' <"$work/$scenario.stdout")"
    head -1 "$work/$scenario.stderr" | grep -qxF "btqcfg: $(winpath "$file"): held open by another program"$'\r' ||
      fail "${arguments[*]}: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
    sed -n 2p "$work/$scenario.stderr" | tr -d '\r' |
      grep -qE '^Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.$' ||
      fail "${arguments[*]}: no runtime-error line in $(tr -d '\r' <"$work/$scenario.stderr")"
    cmp -s "$file" "$work/$scenario.before" || fail "${arguments[*]}: $(basename "$file") was changed"
    [ "$(ls -A "$program_dir" | grep -v '^BTQ\.CFG$')" = BTQ.EXE ] ||
      fail "${arguments[*]}: left in the module directory: $(ls -A "$program_dir")"
    [ -z "$(ls -A "$game_dir" | grep -v '^3rdparty\.dat$')" ] ||
      fail "${arguments[*]}: left in the game directory: $(ls -A "$game_dir")"
  done
}

# Wine now and then fails to start a program at all on a loaded machine: it says "Application
# could not be started" and the program never runs. Runs wine with ARGS, its output to OUT and
# ERR, and tries such a start once more; the status is then the program's.
#   wine_started OUT ERR ARGS...
wine_started() {
  local out=$1 err=$2 status tries=2
  shift 2
  while :; do
    status=0
    wine "$@" >"$out" 2>"$err" || status=$?
    tries=$((tries - 1))
    if [ "$tries" -eq 0 ] || ! grep -qs 'Application could not be started' "$out" "$err"; then
      return "$status"
    fi
  done
}

# Starts hold_open.exe on FILE with SHARING in the background, its process in $holder, and waits
# until it holds the file (a start wine could not make is tried once more); fails with WHAT and
# the screen when it does not.
#   hold_file FILE SHARING WHAT
hold_file() {
  local file=$1 sharing=$2 what=$3 tries=2
  while [ "$tries" -gt 0 ]; do
    tries=$((tries - 1))
    wine "$build/btqcfg_hold_open.exe" "$(winpath "$file")" "$(winpath "$work/$scenario.go")" \
      "$sharing" >"$work/$scenario.held" 2>&1 &
    holder=$!
    poll_until "$what: the file was not held" \
      grep -qsE '^held|Application could not be started' "$work/$scenario.held" || return 1
    grep -qs '^held' "$work/$scenario.held" && return 0
    wait "$holder"
  done
  fail "$what: the file was not held: $(cat "$work/$scenario.held")"
  return 1
}

scenario_a_held_file_is_reported_as_it_is_whatever_its_sharing() {
  # Another program holds the list or BTQ.CFG open for reading and shares with others what the
  # row says: nothing, reading, writing, deletion (as indexers and virus scanners share it) or
  # any of them together. Whatever it shares, the report matches the file: 0 only with the new
  # file in place; otherwise 5 and "held open by another program", with the file as it was.
  # Nothing is left beside it either way. Wine replaces no file that is open; Windows may let a
  # replace through where deletion is shared, which is as good as long as the report says so.
  local program_dir=$work/btq-shared game_dir=$work/vorn-shared
  mkdir -p "$program_dir" "$game_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  local game_win settings='B\r\nO\r\n25\r\n0\r\nG\r\n'
  game_win=$(winpath "$game_dir")
  local share command file row status holder
  for share in none r w d rw rd wd rwd; do
    for command in install uninstall configure menu-configure; do
      # The menu's save meets the same calls; it is tried where the save gets as far as the
      # rename, as the file can be read.
      [ "$command" != menu-configure ] || [ "${share#*r}" != "$share" ] || continue
      row="$command, the file shared '$share'"
      # What a row leaves is its own failure, not the next row's.
      find "$program_dir" "$game_dir" -mindepth 1 ! -name BTQ.EXE -delete
      rm -f "$work/$scenario.go" "$work/$scenario.held" "$work/$scenario.out" \
        "$work/$scenario.stdout" "$work/$scenario.stderr"
      case $command in
        install)
          file=$game_dir/3rdparty.dat
          write_list "$file"
          write_list_with_entry "$program_dir" "$game_dir" "$work/$scenario.after"
          ;;
        uninstall)
          file=$game_dir/3rdparty.dat
          write_list_with_entry "$program_dir" "$game_dir" "$file"
          write_list "$work/$scenario.after"
          ;;
        configure)
          file=$program_dir/BTQ.CFG
          printf "$settings" >"$file"
          printf 'B\r\nO\r\n30\r\n0\r\nG\r\n' >"$work/$scenario.after"
          ;;
        menu-configure)
          file=$program_dir/BTQ.CFG
          printf "$settings" >"$file"
          printf 'Night Owl BBS\r\nSal\r\n25\r\n0\r\nEastside\r\n' >"$work/$scenario.after"
          ;;
      esac
      cp "$file" "$work/$scenario.before"
      hold_file "$file" "$share" "$row" || {
        touch "$work/$scenario.go"
        wait "$holder"
        return
      }
      status=0
      case $command in
        install | uninstall)
          (cd "$program_dir" && wine_started "$work/$scenario.stdout" "$work/$scenario.stderr" \
            "$program" "$command" "$game_win") || status=$?
          ;;
        configure)
          (cd "$program_dir" && wine_started "$work/$scenario.stdout" "$work/$scenario.stderr" \
            "$program" configure --max-turns 30) || status=$?
          ;;
        menu-configure)
          tmux_ kill-session -t "$scenario" 2>/dev/null
          start "$program_dir"
          configure_answers 25 && save_as_eastside &&
            poll_until "$row: neither saved nor stopped" \
              eval 'shows "$pause" || has_ended' || {
            touch "$work/$scenario.go"
            wait "$holder"
            return
          }
          has_ended || { sleep 0.3 && type_text 5; }
          poll_until "$row: did not end" has_ended || true
          status=$(cat "$work/$scenario.status" 2>/dev/null)
          # The menu shows the runtime-error line alone, and the console wraps lines at the
          # screen's edge.
          output | tr -d '\r\n' >"$work/$scenario.stdout"
          ;;
      esac
      touch "$work/$scenario.go"
      wait "$holder"
      if [ "$status" -eq 0 ]; then
        cmp -s "$file" "$work/$scenario.after" ||
          fail "$row: status 0, but $(basename "$file") holds $(od -c "$file" | head -3)"
      else
        [ "$status" -eq 5 ] || fail "$row: status $status, wanted 5 or 0"
        if [ "$command" = menu-configure ]; then
          grep -qE 'Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.$' "$work/$scenario.stdout" &&
            ! grep -qF "Configuration file saved." "$work/$scenario.stdout" ||
            fail "$row: showed $(tail -c 200 "$work/$scenario.stdout")"
        else
          head -1 "$work/$scenario.stderr" |
            grep -qxF "btqcfg: $(winpath "$file"): held open by another program"$'\r' ||
            fail "$row: said $(tr -d '\r' <"$work/$scenario.stderr" | head -3)"
        fi
        cmp -s "$file" "$work/$scenario.before" || fail "$row: $(basename "$file") was changed"
      fi
      [ "$(ls -A "$program_dir" | grep -v '^BTQ\.CFG$')" = BTQ.EXE ] ||
        fail "$row: left in the module directory: $(ls -A "$program_dir")"
      [ -z "$(ls -A "$game_dir" | grep -v '^3rdparty\.dat$')" ] ||
        fail "$row: left in the game directory: $(ls -A "$game_dir")"
    done
  done
}

# ---- One spelling of a directory in scripted runs

scenario_the_module_directory_in_another_case_finds_its_entry() {
  # "cd /d" leaves the current directory in the case it was typed in: an Install from one case
  # and an Uninstall from another are one entry, in the case the file system stores.
  local program_dir=$work/Btq-Case game_dir=$work/Vorn-Case
  mkdir -p "$program_dir" "$game_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  write_list "$game_dir/3rdparty.dat"
  write_list "$work/$scenario.installed" 437 "$program_dir" "$game_dir"
  local lower upper game_win status
  lower=$(winpath "$program_dir" | tr '[:upper:]' '[:lower:]')
  upper=$(winpath "$program_dir" | tr '[:lower:]' '[:upper:]')
  game_win=$(winpath "$game_dir" | tr '[:upper:]' '[:lower:]')
  status=0
  (cd "$work" && wine cmd /c "cd /d $lower && $(winpath "$program") install $game_win" \
    >"$work/$scenario.stdout" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "install: status $status: $(tr -d '\r' <"$work/$scenario.stdout")"
  expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.installed"
  status=0
  (cd "$work" && wine cmd /c "cd /d $upper && $(winpath "$program") uninstall $game_win" \
    >"$work/$scenario.stdout" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "uninstall: status $status"
  tr -d '\r' <"$work/$scenario.stdout" | grep -qxF "Beyond the Quarry has been removed!" ||
    fail "uninstall: $(tr -d '\r' <"$work/$scenario.stdout")"
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
}

scenario_the_spellings_of_one_game_directory_are_one_entry() {
  local program_dir=$work/btq-sp game_dir=$work/Vorn-Spellings
  mkdir -p "$program_dir" "$game_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  write_list "$game_dir/3rdparty.dat"
  write_list "$work/$scenario.installed" 437 "$program_dir" "$game_dir"
  local game_win unix_path
  game_win=$(winpath "$game_dir")
  unix_path=$(realpath "$game_dir")
  local spelling row=0 want
  # The first installs; each other spelling finds that entry, the short name of the directory
  # too; another one removes it.
  for spelling in "$game_win" "${game_win//\\//}" "\\\\?\\$game_win" "\\\\.\\$game_win" \
    "Z:..\\Vorn-Spellings" "${unix_path//\//\\}" "$(tr '[:upper:]' '[:lower:]' <<<"$game_win")" \
    "$(tr '[:lower:]' '[:upper:]' <<<"$game_win")\\" "z:$(realpath "$work")/./btq-sp//..\\Vorn-Spellings/" \
    "$(winepath -s "$game_win" | tr -d '\r')"; do
    row=$((row + 1))
    want="Beyond the Quarry is already installed!"
    [ "$row" -gt 1 ] || want="Beyond the quarry is now installed!"
    local status=0
    (cd "$program_dir" && wine "$program" install "$spelling" >"$work/$scenario.stdout" \
      2>"$work/$scenario.stderr") || status=$?
    [ "$status" -eq 0 ] || fail "'$spelling': status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
    tr -d '\r' <"$work/$scenario.stdout" | grep -qxF "$want" ||
      fail "'$spelling': $(tr -d '\r' <"$work/$scenario.stdout"), wanted '$want'"
    expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.installed"
  done
  local status=0
  (cd "$program_dir" && wine "$program" uninstall "Z:..\\vorn-spellings" >"$work/$scenario.stdout") ||
    status=$?
  [ "$status" -eq 0 ] || fail "uninstall: status $status"
  expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
}

scenario_scripted_output_shows_the_code_pages_characters_on_the_console() {
  # The settings of BTQ.CFG and a path in a message, in code page 437, written by a scripted run
  # to the console show as their characters, also where the console's output code page is
  # another (1252, where 0x94 is a right quote); written to a file they stay the page's bytes.
  local program_dir=$work/cp-scripted-out
  mkdir -p "$program_dir"
  printf 'Gr\x94\xe1e BBS\r\nO\r\n25\r\n0\r\nG\r\n' >"$program_dir/BTQ.CFG"
  local missing
  missing="$(winpath "$work")\\vörn-missing"
  local launcher
  for launcher in "" "$build/btqcfg_output_code_page_launcher.exe 1252"; do
    tmux_ kill-session -t "$scenario" 2>/dev/null
    rm -f "$work/$scenario.out"
    # shellcheck disable=SC2086
    start "$program_dir" wine $launcher "$(winpath "$program")" show
    expect_status 0
    poll_until "did not show the name of the BBS" shows "--bbs-name" || return
    expect_output "--bbs-name 'Größe BBS'"
    tmux_ kill-session -t "$scenario" 2>/dev/null
    rm -f "$work/$scenario.out"
    # shellcheck disable=SC2086
    start "$program_dir" wine $launcher "$(winpath "$program")" status "$missing"
    expect_status 1
    # The line is wrapped at the screen's edge, where depends on the length of the path.
    poll_until "did not name the list" shows_unwrapped "no such" || return
    output | tr -d '\r\n' | grep -qF "btqcfg: $missing\\3rdparty.dat: no such file" ||
      fail "the message is $(output | tr -d '\r\n')"
  done
  (cd "$program_dir" && wine "$program" show >"$work/$scenario.stdout") || fail "show failed"
  head -1 "$work/$scenario.stdout" | cmp -s - <(printf -- "--bbs-name 'Gr\x94\xe1e BBS'\r\n") ||
    fail "show to a file wrote $(head -1 "$work/$scenario.stdout" | od -c | head -3)"
}

# ---- Code pages of two-byte characters

# Runs the program in a console set to code page PAGE, from DIRECTORY, with the arguments (none
# with a space), as a script would; its standard output and error go to the scenario's files,
# and `status` holds its exit status. Without a console the program takes the OEM code page.
run_in_page() {
  local page=$1 directory=$2
  shift 2
  local command="chcp $page >NUL & $(winpath "$program")" argument
  for argument in "$@"; do command+=" $argument"; done
  command+=" >$(winpath "$work/$scenario.stdout") 2>$(winpath "$work/$scenario.stderr")"
  tmux_ kill-session -t "$scenario" 2>/dev/null
  rm -f "$work/$scenario.stdout" "$work/$scenario.stderr" "$work/$scenario.out"
  start "$directory" wine cmd /c "$command"
  status=-1
  poll_until "did not end" has_ended || return
  status=$(cat "$work/$scenario.status")
}

# Whether wine here gives the console code page PAGE (chcp fails for a page it lacks).
wine_has_page() {
  local page=$1
  tmux_ kill-session -t "$scenario" 2>/dev/null
  rm -f "$work/$scenario.out"
  start "$work" wine cmd /c "chcp $page"
  poll_until "chcp $page did not end" has_ended || return 1
  output | grep -qF "$page"
}

scenario_two_byte_folders_ending_in_a_5c_trail_byte() {
  # In code pages 932, 936 and 950 the second byte of some characters is 5C, the byte of '\':
  # a folder whose name ends in one is still a folder of its own, in the menu and in scripts,
  # with a drive map and without; and one whose second byte is that of '|' (ポ is 83 7C in 932)
  # is no name the system refuses. Each row: the page, the module folder, the game folder.
  local base=$scenario scenario row page module game
  for row in "932|予定表|一覧表" "950|成功|許" "936|祈禱|禱" "932|ソ能|ポ"; do
    IFS='|' read -r page module game <<<"$row"
    scenario=$base-$page-$module
    if ! wine_has_page "$page"; then
      echo "wine gives no console code page $page here ($(output | tr -d '\r' | head -1))"
      continue
    fi
    local top=$work/dbcs-$page
    local program_dir=$top/$module game_dir=$top/$game
    mkdir -p "$program_dir" "$game_dir"
    printf 'MZ' >"$program_dir/BTQ.EXE"
    write_list "$game_dir/3rdparty.dat"
    # Beside the folders, the files that a name cut at the trail byte would reach.
    write_list "$top/${game}3rdparty.dat"
    cp "$top/${game}3rdparty.dat" "$work/$scenario.decoy"
    write_list "$work/$scenario.installed" "$page" "$program_dir" "$game_dir"
    run_in_page "$page" "$program_dir" configure --bbs-name B --pawn-shop-owner O --max-turns 25 \
      --ghetto-name G
    [ "$status" -eq 0 ] || fail "configure: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
    expect_file "$program_dir/BTQ.CFG" 'B\r\nO\r\n25\r\n0\r\nG\r\n'
    [ ! -e "$top/${module}BTQ.CFG" ] || fail "configure wrote ${module}BTQ.CFG beside the folder"
    run_in_page "$page" "$program_dir" install "$(winpath "$game_dir")"
    [ "$status" -eq 0 ] || fail "install: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
    expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.installed"
    expect_same_file "$top/${game}3rdparty.dat" "$work/$scenario.decoy"
    run_in_page "$page" "$program_dir" status "$(winpath "$game_dir")\\"
    [ "$status" -eq 0 ] || fail "status: $status, wanted 0 (installed)"
    run_in_page "$page" "$program_dir" uninstall "$(winpath "$game_dir")"
    [ "$status" -eq 0 ] || fail "uninstall: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
    expect_file "$game_dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
    # The menu, the game folder typed.
    tmux_ kill-session -t "$scenario" 2>/dev/null
    rm -f "$work/$scenario.out"
    start "$program_dir" wine cmd /c "chcp $page >NUL & $(winpath "$program")"
    wait_for "$menu_prompt" || return
    type_text 1
    wait_for "Path to VORN? -> " || return
    type_text "$(winpath "$game_dir")"
    type_keys Enter
    wait_for "$pause" || return
    expect_output "Beyond the quarry is now installed!"
    type_text 5
    expect_status 0
    expect_same_file "$game_dir/3rdparty.dat" "$work/$scenario.installed"
    expect_same_file "$top/${game}3rdparty.dat" "$work/$scenario.decoy"
    # A drive map whose folder ends in such a character: the game's drive holds the module and
    # the game folders.
    local bbs=$program_dir
    mkdir -p "$bbs/BTQ" "$bbs/VORN"
    printf 'MZ' >"$bbs/BTQ/BTQ.EXE"
    write_list "$bbs/VORN/3rdparty.dat"
    run_in_page "$page" "$bbs/BTQ" --drive "D:=$(winpath "$bbs")" install 'D:\VORN'
    [ "$status" -eq 0 ] || fail "install D:\\VORN: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
    expect_file "$bbs/VORN/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\nD:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n`0Beyond The Quarry\r\n'
    run_in_page "$page" "$bbs/BTQ" --drive "D:=$(winpath "$bbs")" uninstall "$(winpath "$bbs/VORN")"
    [ "$status" -eq 0 ] || fail "uninstall as a host folder: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
    expect_file "$bbs/VORN/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
    tmux_ kill-session -t "$scenario" 2>/dev/null
    rm -f "$work/$scenario.out"
    start "$bbs/BTQ" wine cmd /c "chcp $page >NUL & $(winpath "$program") --drive D:=$(winpath "$bbs")"
    wait_for "$menu_prompt" || return
    type_text 1
    wait_for "Path to VORN? -> " || return
    type_text "$(winpath "$bbs/VORN")"
    type_keys Enter
    wait_for "$pause" || return
    expect_output "Beyond the quarry is now installed!"
    type_text 5
    expect_status 0
    expect_file "$bbs/VORN/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\nD:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n`0Beyond The Quarry\r\n'
  done
}

scenario_json_strings_are_utf8() {
  # JSON is UTF-8: a name of two-byte characters in code page 932, one of which ends in the byte
  # of '\' (表 is 95 5C), and the texts of BTQ.CFG in 437, are their characters in UTF-8, not
  # their bytes as \u00XX beside a lone '\'; on the console too.
  local program_dir=$work/json-btq
  mkdir -p "$program_dir"
  printf 'MZ' >"$program_dir/BTQ.EXE"
  printf 'Gr\x94\xe1e BBS\r\nO\r\n25\r\n0\r\nG\r\n' >"$program_dir/BTQ.CFG"
  run_without_console "$program_dir" show --json
  [ "$status" -eq 0 ] || fail "show --json: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
  tr -d '\r' <"$work/$scenario.stdout" | grep -qF '"settings":{"bbs_name":"Größe BBS","pawn_shop_owner":"O"' ||
    fail "show --json wrote $(od -c "$work/$scenario.stdout" | head -4)"
  tmux_ kill-session -t "$scenario" 2>/dev/null
  rm -f "$work/$scenario.out"
  start "$program_dir" wine "$build/btqcfg_output_code_page_launcher.exe" 1252 \
    "$(winpath "$program")" show --json
  expect_status 0
  poll_until "did not show the object" shows_unwrapped '"bbs_name":"Größe BBS"' || return
  if ! wine_has_page 932; then
    echo "wine gives no console code page 932 here ($(output | tr -d '\r' | head -1))"
    return
  fi
  local game_dir=$work/json-一覧表
  mkdir -p "$game_dir"
  write_list "$game_dir/3rdparty.dat"
  local game_json
  game_json=$(winpath "$game_dir" | sed 's/\\/\\\\/g')
  run_in_page 932 "$program_dir" status --json "$(winpath "$game_dir")"
  [ "$status" -eq 1 ] || fail "status --json: status $status, wanted 1 (not installed)"
  tr -d '\r' <"$work/$scenario.stdout" | grep -qF "\"game_dir\":\"$game_json\\\\\",\"entry\"" ||
    fail "status --json wrote $(tr -d '\r' <"$work/$scenario.stdout")"
}

scenario_a_map_folder_holds_only_the_folders_windows_takes_for_it() {
  # Katakana ka (83 4A) and ni (83 6A) in code page 932, two Hangul syllables (81 41, 81 61) in
  # 949: a fold of bytes takes the second for the first in another case. Each row: the page, the
  # folder of drive D:, a sibling folder that holds the module.
  local base=$scenario scenario row page mapped sibling
  for row in "932|カ|ニ" "949|갂|갵"; do
    IFS='|' read -r page mapped sibling <<<"$row"
    scenario=$base-$page
    if ! wine_has_page "$page"; then
      echo "wine gives no console code page $page here ($(output | tr -d '\r' | head -1))"
      continue
    fi
    local top=$work/fold-$page
    mkdir -p "$top/$mapped/VORN" "$top/$sibling/BTQ"
    printf 'MZ' >"$top/$sibling/BTQ/BTQ.EXE"
    write_list "$top/$mapped/VORN/3rdparty.dat"
    run_in_page "$page" "$top/$sibling/BTQ" --drive "D:=$(winpath "$top/$mapped")" install 'D:\VORN'
    [ "$status" -eq 3 ] || fail "status $status, wanted 3: $(tr -d '\r' <"$work/$scenario.stdout")"
    head -1 "$work/$scenario.stderr" | grep -qF "outside every folder of the drive map" ||
      fail "standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
    expect_file "$top/$mapped/VORN/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
    # The folder itself, its name in another case around the character, is inside.
    mkdir -p "$top/$mapped/BTQ"
    printf 'MZ' >"$top/$mapped/BTQ/BTQ.EXE"
    local upper
    upper=$(winpath "$top" | tr '[:lower:]' '[:upper:]')
    run_in_page "$page" "$top/$mapped/BTQ" --drive "D:=$upper\\$mapped" install 'D:\VORN'
    [ "$status" -eq 0 ] || fail "from the folder: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
    expect_file "$top/$mapped/VORN/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\nD:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n`0Beyond The Quarry\r\n'
  done
}

# ---- Names the system would take for another

scenario_names_the_system_cannot_take_are_runtime_error_3() {
  # A part with a character no name may hold would have the system look elsewhere, and a folder
  # named as a device (made from the POSIX side) would open the device: each is refused with
  # runtime error 3 naming the part, in scripts, with a drive map, and in the menu, and nothing
  # is written. Each row: the game directory below the work folder, '#', then the part named.
  local top=$work/unnamable
  mkdir -p "$top/btq" "$top/CON" "$top/NUL" "$top/vorn"
  printf 'MZ' >"$top/btq/BTQ.EXE"
  local dir
  for dir in CON NUL vorn; do write_list "$top/$dir/3rdparty.dat"; done
  local top_win row typed part command
  top_win=$(winpath "$top")
  for row in "CON#'CON' is the name of a device, not of a folder" \
    "nul#'nul' is the name of a device, not of a folder" \
    "Con.dat\\vorn#'Con.dat' is the name of a device, not of a folder" \
    "vo|rn#'vo|rn' holds the character '|', which no name may hold" \
    "vo*#'vo*' holds the character '*', which no name may hold" \
    "vorn:data#'vorn:data' holds the character ':', which no name may hold" \
    "vo<rn>#'vo<rn>' holds the character '<', which no name may hold" \
    "vorn\"#'vorn\"' holds the character '\"', which no name may hold"; do
    typed=$top_win\\${row%%#*}
    part=${row#*#}
    for command in install uninstall status; do
      run_without_console "$top/btq" "$command" "$typed"
      [ "$status" -eq 3 ] || fail "$command $typed: status $status, wanted 3"
      [ ! -s "$work/$scenario.stdout" ] || fail "$command $typed: wrote to standard output"
      tr -d '\r' <"$work/$scenario.stderr" | head -1 | grep -qxF "btqcfg: $typed: $part" ||
        fail "$command $typed: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
    done
    run_without_console "$top/btq" --drive "D:=$top_win" install "$typed"
    [ "$status" -eq 3 ] || fail "with a drive map, $typed: status $status, wanted 3"
  done
  # cmd takes the backslash before a closing quote for a quote of the name.
  printf '%s status "%s\\vorn\\"\r\n' "$(winpath "$program")" "$top_win" >"$top/slip.bat"
  status=0
  (cd "$top/btq" && wine cmd /c "$(winpath "$top/slip.bat")" >"$work/$scenario.stdout" \
    2>"$work/$scenario.stderr") || status=$?
  [ "$status" -eq 3 ] || fail "the quoting slip: status $status, wanted 3"
  grep -qF "'vorn\"' holds the character '\"'" "$work/$scenario.stderr" ||
    fail "the quoting slip: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
  # The menu, for Install and Uninstall: the reason on a line before the runtime-error line.
  local key prompt
  for row in "1#Path to VORN? -> #CON#'CON' is the name of a device, not of a folder" \
    "2#Path to VORN -> #NUL#'NUL' is the name of a device, not of a folder" \
    "1#Path to VORN? -> #vo|rn#'vo|rn' holds the character '|', which no name may hold"; do
    IFS='#' read -r key prompt typed part <<<"$row"
    tmux_ kill-session -t "$scenario" 2>/dev/null
    rm -f "$work/$scenario.out"
    start "$top/btq"
    wait_for "$menu_prompt" || return
    type_text "$key"
    wait_for "$prompt" || return
    type_text "$top_win\\$typed"
    type_keys Enter
    expect_status 3
    wait_for "Runtime error" || return
    expect_runtime_error 003
    output | tr -d '\r\n' | grep -qF "btqcfg: $top_win\\$typed: ${part}Runtime error 003" ||
      fail "menu, $typed: no reason line before the runtime error: $(output | tr -d '\r' | tail -3)"
    expect_no_output "installed!"
  done
  for dir in CON NUL vorn; do expect_file "$top/$dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'; done
  [ "$(ls -A "$top/btq")" = BTQ.EXE ] || fail "left in the module directory: $(ls -A "$top/btq")"
}

scenario_names_windows_trims_are_runtime_error_3() {
  # The system takes the dots and spaces that end a part off every name but one that starts with
  # "\\?\": such a name of "VORN." or "VORN " is another folder than "VORN" once its prefix is
  # dropped, and a module directory "BTQ." would have its files written into "BTQ". Each is
  # refused with runtime error 3 before anything is written.
  local top=$work/trimmed
  mkdir -p "$top/VORN" "$top/VORN." "$top/VORN " "$top/BTQ." "$top/BTQ" "$top/btq-ok"
  local dir
  for dir in VORN VORN. "VORN "; do write_list "$top/$dir/3rdparty.dat"; done
  for dir in BTQ. BTQ btq-ok; do printf 'MZ' >"$top/$dir/BTQ.EXE"; done
  local top_win row typed named reason command
  top_win=$(winpath "$top")
  for row in "VORN.#'VORN.' ends with a dot, which the system takes off: it would open 'VORN'" \
    "VORN #'VORN ' ends with a space, which the system takes off: it would open 'VORN'" \
    "VORN. \\#'VORN. ' ends with a space, which the system takes off: it would open 'VORN'"; do
    typed="\\\\?\\$top_win\\${row%%#*}"
    reason=${row#*#}
    # A space that ends a part would not show on the line: the name is quoted there.
    named=$typed
    case $typed in *" " | *" \\"*) named="'$typed'" ;; esac
    for command in install uninstall status; do
      run_without_console "$top/btq-ok" "$command" "$typed"
      [ "$status" -eq 3 ] || fail "$command '$typed': status $status, wanted 3"
      tr -d '\r' <"$work/$scenario.stderr" | head -1 | grep -qxF "btqcfg: $named: $reason" ||
        fail "$command '$typed': standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
    done
    run_without_console "$top/btq-ok" --drive "D:=$top_win" install "$typed"
    [ "$status" -eq 3 ] || fail "with a drive map, '$typed': status $status, wanted 3"
  done
  for dir in VORN VORN. "VORN "; do expect_file "$top/$dir/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'; done
  # Without such a part the prefix names the folder as ever.
  run_without_console "$top/btq-ok" install "\\\\?\\$top_win\\VORN"
  [ "$status" -eq 0 ] || fail "install '\\\\?\\...\\VORN': status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
  write_list "$work/$scenario.installed" 437 "$top/btq-ok" "$top/VORN"
  expect_same_file "$top/VORN/3rdparty.dat" "$work/$scenario.installed"
  write_list "$top/VORN/3rdparty.dat"
  # The module directory, named with the prefix.
  local module="\\\\?\\$top_win\\BTQ."
  reason="'BTQ.' ends with a dot, which the system takes off: it would open 'BTQ'"
  for command in "configure --bbs-name B --pawn-shop-owner O --max-turns 25 --ghetto-name G" \
    "install $top_win\\VORN" "uninstall $top_win\\VORN"; do
    # shellcheck disable=SC2086
    run_without_console "$top" -C "$module" $command
    [ "$status" -eq 3 ] || fail "-C '$module' ${command%% *}: status $status, wanted 3"
    tr -d '\r' <"$work/$scenario.stderr" | head -1 | grep -qF ": $reason" ||
      fail "-C '$module' ${command%% *}: standard error held $(tr -d '\r' <"$work/$scenario.stderr")"
  done
  # The menu's Install looks into the module directory before its question, and stops there.
  start "$top" wine "$program" -C "$module"
  wait_for "$menu_prompt" || return
  type_text 1
  expect_status 3
  wait_for "Runtime error" || return
  expect_runtime_error 003
  output | tr -d '\r\n' | grep -qF ": ${reason}Runtime error 003" ||
    fail "menu: no reason line before the runtime error: $(output | tr -d '\r' | tail -3)"
  expect_no_output "Path to VORN? -> "
  expect_file "$top/VORN/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
  [ "$(ls -A "$top/BTQ")" = BTQ.EXE ] || fail "written into the folder beside: $(ls -A "$top/BTQ")"
  [ "$(ls -A "$top/BTQ.")" = BTQ.EXE ] || fail "left in the module directory: $(ls -A "$top/BTQ.")"
}

scenario_the_spellings_of_one_network_share_are_one_entry() {
  # Wine shows a folder as the share \\bbsserver\bbs through a link in its prefix. The system
  # keeps no case for a server or a share: every spelling of them, and of the parts after them,
  # names the one entry, in lower case for the server and the share.
  local share=$work/unc-share unc=$WINEPREFIX/dosdevices/unc/bbsserver
  mkdir -p "$share/BTQ" "$share/VORN" "$unc"
  ln -sfn "$share" "$unc/bbs"
  printf 'MZ' >"$share/BTQ/BTQ.EXE"
  write_list "$share/VORN/3rdparty.dat"
  local entry='SOME.EXE\r\n`0Some\r\n\\\\bbsserver\\bbs\\BTQ\\BTQ.EXE * \\\\bbsserver\\bbs\\VORN\\\r\n`0Beyond The Quarry\r\n'
  # Each row: the module directory, the command, the game directory, what it reports.
  local row module command game want
  for row in '\\BBSSERVER\BBS\btq|install|\\BBSSERVER\BBS\VORN|Beyond the quarry is now installed!' \
    '\\bbsserver\bbs\BTQ|status|\\BBSSERVER\BBS\vorn|Beyond the Quarry is installed.' \
    '\\BbsServer\Bbs\Btq|install|\\bbsserver\bbs\VORN|Beyond the Quarry is already installed!' \
    '\\bbsserver\bbs\btq|install|\\?\UNC\BBSSERVER\bbs\vorn\|Beyond the Quarry is already installed!' \
    '\\bbsserver\BBS\BTQ|install|//bbsserver/bbs/VORN|Beyond the Quarry is already installed!'; do
    IFS='|' read -r module command game want <<<"$row"
    run_without_console "$work" -C "$module" "$command" "$game"
    [ "$status" -eq 0 ] || fail "-C $module $command $game: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
    tr -d '\r' <"$work/$scenario.stdout" | grep -qxF "$want" ||
      fail "-C $module $command $game: $(tr -d '\r' <"$work/$scenario.stdout"), wanted '$want'"
    expect_file "$share/VORN/3rdparty.dat" "$entry"
  done
  run_without_console "$work" -C '\\BBSSERVER\BBS\BTQ' uninstall '\\BBSSERVER\BBS\VORN'
  [ "$status" -eq 0 ] || fail "uninstall: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
  expect_file "$work/$scenario.stdout" 'Beyond the Quarry has been removed!\r\n'
  expect_file "$share/VORN/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\n'
  # The share as a drive of a DOS emulator, named in another case than the module directory.
  run_without_console "$work" -C '\\bbsserver\bbs\BTQ' --drive 'D:=\\BBSSERVER\BBS' install \
    '\\BbsServer\bbs\Vorn'
  [ "$status" -eq 0 ] || fail "with a drive map: status $status: $(tr -d '\r' <"$work/$scenario.stderr")"
  expect_file "$share/VORN/3rdparty.dat" 'SOME.EXE\r\n`0Some\r\nD:\\BTQ\\BTQ.EXE * D:\\VORN\\\r\n`0Beyond The Quarry\r\n'
  rm -f "$unc/bbs"
  rmdir "$unc" "$(dirname "$unc")" 2>/dev/null
}

[ $# -gt 0 ] || set -- $(declare -F | awk '{print $3}' | grep '^scenario_' | sed 's/^scenario_//')
for name in "$@"; do
  run "$name"
done

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
