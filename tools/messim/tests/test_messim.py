#!/usr/bin/env python3
"""Checks of the MES simulator itself: rule choice, answers and the log."""

import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SCRIPT = """\
# comment
default date 2012-01-01 08:00:00
COMPLETE refuse Not in work
imei:111111111111111 sfdm-accept
imei:111111111111111/COMPLETE raw done\\r\\nline
imei:222222222222222 status 404
imei:333333333333333 close
imei:444444444444444 slow 0.3 status 500 busy
imei:555555555555555 pattern 30
imei:666666666666661 cut body
imei:666666666666662 cut chunks refuse on hold
imei:666666666666663 cut head
imei:666666666666664 slow 0.1 cut reset
"""


def doc(kind, unit_id, operation="OP"):
    return ("message=<PRODUCTION_REQUEST><%s><SFC_LIST><SFC><SITE>S</SITE><ACTIVITY>XML</ACTIVITY><ID>%s</ID>"
            "<RESOURCE>R</RESOURCE><OPERATION>%s</OPERATION><USER>U</USER></SFC></SFC_LIST></%s>"
            "</PRODUCTION_REQUEST>" % (kind, unit_id, operation, kind)).encode()


class MessimTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="messim-test-")
        script = os.path.join(cls.dir.name, "script")
        with open(script, "w", encoding="utf-8") as f:
            f.write(SCRIPT)
        cls.log = os.path.join(cls.dir.name, "log")
        port_file = os.path.join(cls.dir.name, "port")
        cls.sim = subprocess.Popen([sys.executable, os.path.join(HERE, "messim.py"), "--script", script,
                                    "--log", cls.log, "--port-file", port_file], stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file):
            if time.monotonic() > deadline or cls.sim.poll() is not None:
                raise RuntimeError("messim did not start")
            time.sleep(0.05)
        with open(port_file) as f:
            cls.port = int(f.read())

    @classmethod
    def tearDownClass(cls):
        cls.sim.terminate()
        cls.sim.wait(timeout=10)
        cls.dir.cleanup()

    def post(self, body):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            c.request("POST", "/mes", body=body, headers={"content-type": "application/x-www-form-urlencoded"})
            r = c.getresponse()
            return r.status, r.read().decode("utf-8")
        finally:
            c.close()

    def records(self):
        with open(self.log, "rb") as f:
            data = f.read()
        out, pos = [], 0
        while pos < len(data):
            eol = data.index(b"\n", pos)
            fields = data[pos:eol].decode().split(" ")
            size = int(fields[5])
            out.append((fields[2], fields[3], fields[4], data[eol + 1:eol + 1 + size]))
            pos = eol + 1 + size + 1
        return out

    def test_rule_choice_most_specific_first(self):
        self.assertEqual(self.post(doc("START", "P999")), (200, "<DATE_TIME>2012-01-01 08:00:00</DATE_TIME>"))
        self.assertEqual(self.post(doc("COMPLETE", "P999")),
                         (200, "<SFDM_ERROR><MESSAGE>Not in work</MESSAGE></SFDM_ERROR>"))
        status, text = self.post(doc("START", "P111111111111111", "FL"))
        self.assertEqual(status, 200)
        self.assertEqual(text.count('"FL"'), 2)
        self.assertIn('"P111111111111111"', text)
        self.assertIn("13961", text)
        self.assertIn("<SFDM_ERROR>", text)
        self.assertEqual(self.post(doc("COMPLETE", "P111111111111111")), (200, "done\r\nline"))

    def test_status_slow_pattern(self):
        self.assertEqual(self.post(doc("START", "X222222222222222"))[0], 404)
        t0 = time.monotonic()
        self.assertEqual(self.post(doc("START", "X444444444444444")), (500, "busy"))
        self.assertGreaterEqual(time.monotonic() - t0, 0.25)
        self.assertEqual(self.post(doc("START", "X555555555555555")),
                         (200, "<DATE_TIME>abcdefghijklmnopqrstuvwxyzabcd</DATE_TIME>"))

    def test_close_sends_nothing(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        body = doc("START", "Y333333333333333")
        s.sendall(b"POST /mes HTTP/1.1\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        self.assertEqual(s.recv(100), b"")
        s.close()

    def raw_reply(self, unit_id):
        """What the simulator sends for a START of unit_id, up to its close,
        and how the connection ended ("close" or "reset")."""
        s = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        body = doc("START", unit_id)
        s.sendall(b"POST /mes HTTP/1.1\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        got = b""
        try:
            while True:
                piece = s.recv(4096)
                if not piece:
                    return got, "close"
                got += piece
        except ConnectionResetError:
            return got, "reset"
        finally:
            s.close()

    def test_cut_replies(self):
        date = b"<DATE_TIME>2012-01-01 08:00:00</DATE_TIME>"
        got, end = self.raw_reply("C666666666666661")
        head, _, body = got.partition(b"\r\n\r\n")
        self.assertEqual((body, end), (date, "close"))
        self.assertIn(b"\r\nContent-Length: %d\r\n" % (len(date) + 400), head)

        got, end = self.raw_reply("C666666666666662")
        head, _, body = got.partition(b"\r\n\r\n")
        self.assertIn(b"\r\nTransfer-Encoding: chunked", head)
        self.assertNotIn(b"Content-Length", head)
        text, rest = b"", body
        while rest:
            size, _, rest = rest.partition(b"\r\n")
            n = int(size, 16)
            self.assertGreater(n, 0, "no last chunk")
            text, rest = text + rest[:n], rest[n + 2:]
        self.assertEqual((text, end), (b"<SFDM_ERROR><MESSAGE>on hold</MESSAGE></SFDM_ERROR>", "close"))

        got, end = self.raw_reply("C666666666666663")
        self.assertTrue(got.startswith(b"HTTP/1.1 200 OK\r\n"))
        self.assertTrue(got.endswith(b"\r\nContent-Le"), got)
        self.assertEqual(end, "close")

        self.assertEqual(self.raw_reply("C666666666666664"), (b"HTTP/1.1 200 OK\r\n", "reset"))

    def test_log_holds_the_raw_request(self):
        body = doc("START", "Z7")
        s = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        raw = b"POST /mes?q HTTP/1.1\r\nA-Header:  odd  spacing \r\nContent-Length: %d\r\n\r\n" % len(body) + body
        s.sendall(raw)
        while s.recv(4096):
            pass
        s.close()
        mine = [r for r in self.records() if r[1] == "Z7"]
        self.assertEqual(len(mine), 1)
        self.assertEqual(mine[0][0], "START")
        self.assertEqual(mine[0][2], "date")
        self.assertEqual(mine[0][3], raw)


if __name__ == "__main__":
    unittest.main()
