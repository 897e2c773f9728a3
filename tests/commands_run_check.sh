#!/usr/bin/env bash
# Names every scripted command that no end-to-end test runs, so that a new command cannot pass
# the tests with nothing running it. The commands are those of the program's table, as the bash
# completion made from it at build time lists them. A command counts as run when an end-to-end
# test (tests/e2e/*_e2e_test.cpp, tests/dosbox/*_e2e_test.cpp: each starts the real program) holds
# its name as a string literal, "install": that is how those tests give the program its command.
#   commands_run_check.sh COMPLETION
set -uo pipefail
completion=$1
cd "$(dirname "$0")" || exit 1

# shellcheck source=/dev/null
source "$completion" || { echo "sourcing $completion failed"; exit 1; }
[ -n "${_btqcfg_commands:-}" ] || { echo "$completion lists no commands"; exit 1; }

tests=(e2e/*_e2e_test.cpp dosbox/*_e2e_test.cpp)
unrun=()
for command in $_btqcfg_commands; do
  grep -qF "\"$command\"" "${tests[@]}" || unrun+=("$command")
done
if [ ${#unrun[@]} -gt 0 ]; then
  echo "no end-to-end test runs the command: ${unrun[*]}; give each one in tests/e2e/"
  exit 1
fi
echo "every scripted command is run by an end-to-end test: $_btqcfg_commands"
