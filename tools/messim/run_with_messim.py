#!/usr/bin/env python3
"""Runs one command beside a fresh MES simulator.

Usage: run_with_messim.py --script FILE -- COMMAND [ARGS...]

Starts messim.py on a free port of 127.0.0.1 in a temporary folder, runs the
command with these variables set, stops the simulator and returns the
command's exit code:
  MESSIM_PORT         the simulator's port
  MESSIM_URL          http://127.0.0.1:<port>/mes
  MESSIM_LOG          the simulator's request log (a Linux path)
  MESSIM_CLOSED_PORT  a port of 127.0.0.1 that is bound but not listening,
                      so a connection to it is refused
  MESSIM_DIR          the temporary folder (removed afterwards)
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def main(argv):
    if "--" not in argv:
        sys.stderr.write(__doc__)
        return 2
    sep = argv.index("--")
    opts, command = argv[:sep], argv[sep + 1:]
    if len(opts) != 2 or opts[0] != "--script" or not command:
        sys.stderr.write(__doc__)
        return 2
    script = opts[1]

    work = tempfile.mkdtemp(prefix="messim-")
    log = os.path.join(work, "requests.log")
    port_file = os.path.join(work, "port")
    # Bound, never listening: connections to it are refused, and no other
    # program can take the port while the command runs.
    closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    closed.bind(("127.0.0.1", 0))
    closed_port = closed.getsockname()[1]

    sim = subprocess.Popen([sys.executable, os.path.join(HERE, "messim.py"), "--script", script, "--log", log,
                            "--port-file", port_file], stdout=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file):
            if sim.poll() is not None:
                sys.stderr.write("messim ended early (%d)\n" % sim.returncode)
                return 1
            if time.monotonic() > deadline:
                sys.stderr.write("messim did not start\n")
                return 1
            time.sleep(0.05)
        with open(port_file) as f:
            port = int(f.read().strip())
        env = dict(os.environ)
        env.update(MESSIM_PORT=str(port), MESSIM_URL="http://127.0.0.1:%d/mes" % port, MESSIM_LOG=log,
                   MESSIM_CLOSED_PORT=str(closed_port), MESSIM_DIR=work)
        return subprocess.call(command, env=env)
    finally:
        sim.terminate()
        try:
            sim.wait(timeout=10)
        except subprocess.TimeoutExpired:
            sim.kill()
            sim.wait()
        closed.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
