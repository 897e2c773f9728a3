#!/usr/bin/env python3
"""Types keys into an interactive bash on a pseudo-terminal, as a user at a terminal does, and
prints the command line they leave there: one line of output for each line of keys read from
standard input, in which \\t is a Tab, \\r an Enter and \\\\ a backslash. The bash is started
without its start-up files and first sources SETUP. The line is read back through a key bound to
print it (bind -x), so nothing depends on how bash draws it.
    type_into_bash.py SETUP < KEYS
Exits 2, with what the terminal showed, where bash does not answer within a minute."""

import os
import pty
import shlex
import select
import sys
import time

# Prints the line between the marks, and empties it for the next keys.
SHOW_LINE_KEY = b'\x14'  # Ctrl-T
BIND_SHOW_LINE = ("bind -x '\"\\C-t\": printf \"\\n<<<%s>>>\\n\" \"$READLINE_LINE\"; "
                  "READLINE_LINE=; READLINE_POINT=0'")
START, END = b'<<<', b'>>>\r\n'
PATIENCE_SECONDS = 60


def read_until(terminal, wanted, seen=b''):
    deadline = time.monotonic() + PATIENCE_SECONDS
    while wanted not in seen:
        ready, _, _ = select.select([terminal], [], [], max(0, deadline - time.monotonic()))
        if not ready:
            sys.stdout.write('bash did not answer; the terminal showed:\n%s\n'
                             % seen.decode(errors='replace'))
            sys.exit(2)
        try:
            seen += os.read(terminal, 4096)
        except OSError:  # bash has ended
            sys.stdout.write('bash ended; the terminal showed:\n%s\n'
                             % seen.decode(errors='replace'))
            sys.exit(2)
    return seen


def main():
    setup = sys.argv[1]
    keys = [line.rstrip('\n').encode().decode('unicode_escape').encode()
            for line in sys.stdin]
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp('bash', ['bash', '--norc', '--noprofile', '-i'])
    # The echo of what is typed holds the quotes; only the command's output reads "READY".
    os.write(terminal, ('source %s; %s; echo RE""ADY\r' % (shlex.quote(setup), BIND_SHOW_LINE)).encode())
    read_until(terminal, b'READY\r\n')
    for typed in keys:
        os.write(terminal, typed + SHOW_LINE_KEY)
        seen = read_until(terminal, END)
        line = seen[seen.rindex(START) + len(START):seen.rindex(END)]
        sys.stdout.write(line.decode(errors='replace') + '\n')
    os.write(terminal, b'exit\r')
    os.waitpid(pid, 0)


if __name__ == '__main__':
    main()
