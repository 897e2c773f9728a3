#!/bin/sh
# Runs a command and writes its exit status to a file, as tmux does not tell it. A Ctrl-C typed
# on the terminal ends only the command, not this script.
#   record_status.sh STATUS_FILE COMMAND...
status_file=$1
shift
trap : INT
"$@"
echo $? >"$status_file"
