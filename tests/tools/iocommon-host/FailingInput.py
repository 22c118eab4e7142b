"""Runs a command with a standard input whose reads fail, for the driver's cases:

    FailingInput.py reset FILE COMMAND [ARGS...]
        a stream socket that gives FILE's bytes, then fails with ECONNRESET
    FailingInput.py mem COMMAND [ARGS...]
        /proc/self/mem of this process, which stays alive: the first read (of address 0,
        which is never mapped) fails with EIO

Exits with the command's exit status; its standard output and error are this script's.
"""
import os
import socket
import subprocess
import sys


def main():
    kind = sys.argv[1]
    if kind == "reset":
        with open(sys.argv[2], "rb") as data_file:
            data = data_file.read()
        command = sys.argv[3:]
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        ours.sendall(data)
        # A socket closed with data it never read resets the connection: its peer reads
        # what was sent, then ECONNRESET.
        theirs.sendall(b"x")
        ours.close()
        stdin = theirs.fileno()
    elif kind == "mem":
        command = sys.argv[2:]
        stdin = os.open("/proc/self/mem", os.O_RDONLY)
    else:
        sys.exit("FailingInput.py: unknown kind " + kind)
    sys.exit(subprocess.run(command, stdin=stdin, check=False).returncode)


main()
