#!/usr/bin/env python3
"""MES simulator: a small HTTP server on 127.0.0.1 that answers the station's
START and COMPLETE requests by a script and records every request, byte for
byte, to a log that tests read.

Usage: messim.py --script FILE --log FILE [--port N] [--port-file FILE]

See README.md beside this file for the script and the log formats.
"""

import argparse
import os
import re
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

MAX_HEAD = 64 * 1024
MAX_BODY = 16 * 1024 * 1024


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}.get(n, "\\" + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def pattern(n):
    """n letters a..z over and over: a long reply whose every piece differs."""
    return "".join(chr(ord("a") + i % 26) for i in range(n))


class Rule:
    def __init__(self, selector, action, argument, line_no):
        self.selector = selector
        self.action = action
        self.argument = argument
        self.line_no = line_no


ACTIONS = {"date", "sfdm-accept", "refuse", "raw", "pattern", "status", "slow", "close", "cut"}
CUTS = {"body", "chunks", "head", "reset"}
CUT_SHORT = 400  # bytes a cut body lacks


def parse_action(words, line_no):
    if not words:
        raise SystemExit("script line %d: no action" % line_no)
    action = words[0].lower()
    if action not in ACTIONS:
        raise SystemExit("script line %d: unknown action %r" % (line_no, words[0]))
    return action, words[1:]


def load_script(path):
    """One rule a line: SELECTOR ACTION [ARGUMENT]; '#' starts a comment line."""
    rules = []
    with open(path, encoding="utf-8") as f:
        for line_no, line in enumerate(f, 1):
            line = line.strip("\r\n").strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 1)
            if len(parts) < 2:
                raise SystemExit("script line %d: no action" % line_no)
            selector, rest = parts
            action, _, argument = rest.partition(" ")
            parse_action([action], line_no)
            if action.lower() == "cut" and argument.partition(" ")[0] not in CUTS:
                raise SystemExit("script line %d: cut needs one of %s" % (line_no, ", ".join(sorted(CUTS))))
            rules.append(Rule(selector, action.lower(), argument, line_no))
    return rules


def choose(rules, kind, unit_id):
    """Most specific rule first: imei+kind, imei, kind, default."""
    best = None
    best_rank = -1
    for r in rules:
        sel = r.selector
        rank = -1
        if sel.lower().startswith("imei:"):
            digits = sel[5:]
            want_kind = None
            if "/" in digits:
                digits, want_kind = digits.split("/", 1)
            if unit_id is not None and unit_id.endswith(digits) and digits:
                if want_kind is None:
                    rank = 2
                elif want_kind.upper() == kind:
                    rank = 3
        elif sel.upper() == kind:
            rank = 1
        elif sel.lower() == "default":
            rank = 0
        if rank > best_rank:
            best, best_rank = r, rank
    return best


def field(body, tag):
    m = re.search(("<%s>(.*?)</%s>" % (tag, tag)).encode(), body, re.S)
    return m.group(1).decode("utf-8", "replace") if m else None


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, rules, log_path):
        super().__init__(address, Handler)
        self.rules = rules
        self.log_path = log_path
        self.log_lock = threading.Lock()
        self.seq = 0

    def record(self, kind, unit_id, action, raw):
        with self.log_lock:
            self.seq += 1
            quoted = urllib.parse.quote(unit_id, safe="") if unit_id else "-"
            head = "REQUEST %d %s %s %s %d\n" % (self.seq, kind, quoted, action, len(raw))
            with open(self.log_path, "ab") as f:
                f.write(head.encode() + raw + b"\n")
                f.flush()
                os.fsync(f.fileno())


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        sock = self.request
        sock.settimeout(60)
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = sock.recv(65536)
            if not chunk:
                return None
            data += chunk
            if len(data) > MAX_HEAD:
                return None
        head, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip() or b"0")
        if length > MAX_BODY:
            return None
        while len(body) < length:
            chunk = sock.recv(65536)
            if not chunk:
                break
            body += chunk
        return head + b"\r\n\r\n", body

    def handle(self):
        try:
            got = self.read_request()
        except (OSError, ValueError):
            return
        if got is None:
            return
        head, body = got
        kind = "START" if b"<START>" in body else "COMPLETE" if b"<COMPLETE>" in body else "OTHER"
        unit_id = field(body, "ID")
        operation = field(body, "OPERATION") or ""
        rule = choose(self.server.rules, kind, unit_id)
        action = rule.action if rule else "date"
        argument = rule.argument if rule else "2012-01-01 08:00:00"
        self.server.record(kind, unit_id, action, head + body)
        self.answer(action, argument, unit_id or "", operation)

    def answer(self, action, argument, unit_id, operation):
        cut = None
        while action in ("slow", "cut"):
            first, _, rest = argument.partition(" ")
            if action == "slow":
                time.sleep(float(first))
            else:
                cut = first
            if not rest:
                action, argument = "date", "2012-01-01 08:00:00"
            else:
                action, _, argument = rest.partition(" ")
                action = action.lower()
        status = 200
        if action == "close":
            try:
                self.request.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        if action == "date":
            text = "<DATE_TIME>%s</DATE_TIME>" % argument
        elif action == "sfdm-accept":
            text = ('<PRODUCTION_RESPONSE><SFDM_ERROR><MESSAGE>13961: SFC "%s" is in work at operation "%s"; '
                    'next operation "%s"</MESSAGE></SFDM_ERROR></PRODUCTION_RESPONSE>' % (unit_id, operation, operation))
        elif action == "refuse":
            text = "<SFDM_ERROR><MESSAGE>%s</MESSAGE></SFDM_ERROR>" % unescape(argument)
        elif action == "raw":
            text = unescape(argument)
        elif action == "pattern":
            text = "<DATE_TIME>%s</DATE_TIME>" % pattern(int(argument))
        else:  # status
            code, _, rest = argument.partition(" ")
            status = int(code)
            text = unescape(rest) if rest else "<html><body>%d</body></html>" % status
        body = text.encode("utf-8")
        reasons = {200: "OK", 404: "Not Found", 500: "Internal Server Error"}
        status_line = "HTTP/1.1 %d %s\r\n" % (status, reasons.get(status, "Status"))
        head = ("%sContent-Type: text/xml; charset=utf-8\r\nContent-Length: %d\r\n"
                "Connection: close\r\n\r\n" % (status_line, len(body) + (CUT_SHORT if cut == "body" else 0)))
        if cut == "chunks":
            # The whole text in two chunks, and never the last (empty) one.
            half = len(body) // 2
            head = "%sContent-Type: text/xml; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n" % status_line
            body = b"".join(b"%x\r\n%s\r\n" % (len(p), p) for p in (body[:half], body[half:]) if p)
        elif cut == "head":
            head, body = head[:head.index("Content-Length:") + 10], b""
        elif cut == "reset":
            head, body = status_line, b""
        try:
            self.request.sendall(head.encode() + body)
            if cut == "reset":
                # A hard close: the peer sees a reset, not the end of the reply.
                self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.request.close()
        except OSError:
            pass


def main():
    ap = argparse.ArgumentParser(description="MES simulator")
    ap.add_argument("--script", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file")
    args = ap.parse_args()

    rules = load_script(args.script)
    open(args.log, "wb").close()
    server = Server(("127.0.0.1", args.port), rules, args.log)
    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, args.port_file)
    print("messim listening on 127.0.0.1:%d" % port, flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
