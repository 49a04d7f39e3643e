#!/usr/bin/env python3
"""How the soak tells the prefix's wineserver: by the lock of the prefix's
server folder, which the server holds for its whole life. Stand-ins are
real processes named like the server, each with the working folder and
the lock file that Wine gives its own."""
import fcntl
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import soak  # noqa: E402


class FakeServer:
    """A child process named "wineserver" in the server folder, holding
    its lock (or, as `wineserver -k` and a server that is still starting
    up do, only holding the file open); it moves to the prefix's folder and
    back on command, as the server does while it saves the registry."""

    parent_ends = set()  # of every stand-in: a child keeps none of them

    def __init__(self, prefix, server_dir, lock=True):
        self.commands_r, self.commands_w = os.pipe()
        ready_r, ready_w = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            try:
                for fd in FakeServer.parent_ends | {self.commands_w, ready_r}:
                    os.close(fd)
                with open("/proc/self/comm", "w") as f:
                    f.write("wineserver")
                os.chdir(server_dir)
                fd = os.open("lock", os.O_WRONLY | os.O_CREAT, 0o600)
                if lock:
                    fcntl.lockf(fd, fcntl.LOCK_EX)
                os.write(ready_w, b"r")
                while True:
                    word = os.read(self.commands_r, 1)
                    if word == b"s":
                        os.chdir(prefix)
                    elif word == b"b":
                        os.chdir(server_dir)
                    else:
                        break
                    os.write(ready_w, b"r")
            finally:
                os._exit(0)
        os.close(self.commands_r)
        os.close(ready_w)
        self.ready = ready_r
        FakeServer.parent_ends |= {self.commands_w, self.ready}
        self.wait_ready()

    def wait_ready(self):
        if os.read(self.ready, 1) != b"r":
            raise RuntimeError("the stand-in server ended")

    def saving(self, on):
        os.write(self.commands_w, b"s" if on else b"b")
        self.wait_ready()

    def end(self):
        if self.pid:
            os.close(self.commands_w)
            os.waitpid(self.pid, 0)
            os.close(self.ready)
            FakeServer.parent_ends -= {self.commands_w, self.ready}
            self.pid = 0


class Server(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="soak-server-")
        self.prefix = os.path.join(self.top, "prefix")
        os.mkdir(self.prefix)
        st = os.stat(self.prefix)
        self.server_dir = os.path.join(self.top, "wine-tmp", "server-%x-%x" % (st.st_dev, st.st_ino))
        os.makedirs(self.server_dir)
        self.fakes = []

    def tearDown(self):
        for f in self.fakes:
            f.end()
        shutil.rmtree(self.top)

    def fake(self, lock=True):
        f = FakeServer(self.prefix, self.server_dir, lock)
        self.fakes.append(f)
        return f

    def test_a_server_saving_its_registry_is_still_the_server(self):
        server = self.fake()
        server.saving(True)
        found = soak.WineServer(self.prefix)
        self.assertEqual(found.pid, server.pid)
        server.saving(False)
        found.check()
        server.saving(True)
        found.check()

    def test_processes_in_the_folder_without_its_lock_are_not_the_server(self):
        killer = self.fake(lock=False)  # started first: the lower pid
        server = self.fake()
        self.assertEqual(soak.WineServer(self.prefix).pid, server.pid)
        self.assertNotEqual(killer.pid, server.pid)

    def test_no_server(self):
        self.fake(lock=False)
        with self.assertRaisesRegex(soak.Crash, "no wineserver runs for the prefix"):
            soak.WineServer(self.prefix)

    def test_a_server_that_ends_or_is_replaced_is_a_crash(self):
        first = self.fake()
        found = soak.WineServer(self.prefix)
        first_pid = first.pid
        first.end()
        with self.assertRaisesRegex(soak.Crash, r"^the prefix's wineserver \(pid %d\) is gone$" % first_pid):
            found.check()
        second = self.fake()
        with self.assertRaisesRegex(soak.Crash, r"is gone, a new one runs \(pid %d\)$" % second.pid):
            found.check()


if __name__ == "__main__":
    unittest.main()
