"""Runs a program on a pseudo-terminal of a given size and relays it over pipes.

stdin of this process goes to the terminal, what the program writes comes out on stdout as
it is read; the program's pid is the first line on stderr. Exits with the program's status.
Used to record what a program shows: `python3 pty-bridge.py COLUMNS ROWS PROGRAM [ARGS...]`.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios


def main():
    columns, rows, argv = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    pid, master = pty.fork()
    if pid == 0:
        # Sized before the program starts: most read the size once, at start-up.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        os.execvp(argv[0], argv)
    sys.stderr.write(f"{pid}\n")
    sys.stderr.flush()
    inputs = [master, 0]
    while True:
        ready, _, _ = select.select(inputs, [], [])
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                break
            os.write(1, data)
        if 0 in ready:
            data = os.read(0, 65536)
            if data:
                os.write(master, data)
            else:
                inputs.remove(0)
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)


main()
