#!/usr/bin/env python3
"""Runs the whole station under Wine beside the phone and MES simulators.

Packs a test image, the stand-in USB library and the device list onto
Quarnet.exe, starts the phone simulator (N phones) and the MES simulator,
writes MES.ini, starts the station on the current display (DISPLAY and
QN_WINEPREFIX come from scripts/with-xvfb), and tells what
each cell shows from three sources: the station's debug lines (Wine's
debugstr channel: READY and every percentage step), the simulator's
per-phone counters, and screenshots (cell colours at the cell centres).

Used by scripts/demo, the end-to-end test and the station benchmark:
    stationrun.py demo|e2e|bench --native BUILD --win64 BUILD --out DIR [options]
"""
import argparse
import filecmp
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEVICE_LIST = os.path.join(ROOT, "station/package/data/DeviceList.dat")  # the phone's USB identity

GREEN, YELLOW, RED, WHITE = (0, 255, 0), (255, 255, 0), (255, 0, 0), (255, 255, 255)
FRAME_DARK = (0, 64, 0)


class Failure(Exception):
    pass


class ToolFailure(Failure):
    """A tool of the run failed or timed out (stationctl, a screenshot, a
    simulator), as opposed to the station showing a fault."""

    def __init__(self, tool, what):
        super().__init__("%s %s" % (tool, what))
        self.tool = tool


class TimedOut(Failure):
    """A condition waited for did not come in time."""


TOOL_TIMEOUT = 120  # seconds for one call of a tool


def log(text):
    print(text, flush=True)


# ---------------------------------------------------------------- processes

def keep_logs(work, out, *extra):
    """Copies the run's logs (and any extra files) from the work folder to
    the output folder, then removes the work folder."""
    for name in ("station-debug.log", "station.out", "messim.log", "phonesim.log") + extra:
        p = os.path.join(work, name)
        if os.path.exists(p):
            shutil.copy(p, os.path.join(out, name))
    shutil.rmtree(work, ignore_errors=True)


class Processes:
    """Every process we start, stopped in reverse order (by pid only)."""

    def __init__(self):
        self.procs = []

    def start(self, args, **kw):
        p = subprocess.Popen(args, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def stop_all(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    try:
                        os.killpg(p.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    p.wait()


def wait_for_file(path, proc, seconds, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            return open(path).read()
        if proc.poll() is not None:
            raise Failure("%s ended early (status %s)" % (what, proc.returncode))
        time.sleep(0.05)
    raise Failure("%s did not start" % what)


class PhoneSim:
    def __init__(self, procs, exe, work, phones, store):
        port_file = os.path.join(work, "phonesim.ports")
        args = [exe, "--listen", "127.0.0.1:0", "--control", "127.0.0.1:0", "--port-file", port_file,
                "--phones", str(phones)]
        if store:
            args += ["--store-dir", store]
        self.proc = procs.start(args, stdout=open(os.path.join(work, "phonesim.log"), "w"),
                                stderr=subprocess.STDOUT)
        text = wait_for_file(port_file, self.proc, 30, "phone simulator")
        ports = dict(line.split() for line in text.splitlines() if line.strip())
        self.data_port = int(ports["data"])
        self.control_port = int(ports["control"])

    def command(self, line):
        tool = "phonesim %r" % line
        try:
            with socket.create_connection(("127.0.0.1", self.control_port), timeout=30) as s:
                s.sendall((line + "\n").encode())
                buf = b""
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    buf += chunk
                    lines = buf.decode(errors="replace").splitlines()
                    if buf.endswith(b"\n") and lines and (lines[-1] == "OK" or lines[-1].startswith("ERR")):
                        break
        except OSError as e:
            status = self.proc.poll()
            raise ToolFailure(tool, "failed: %s" % (e if status is None else "the simulator ended (status %s)" % status))
        lines = buf.decode(errors="replace").splitlines()
        if not lines or lines[-1] != "OK":
            raise ToolFailure(tool, "answered %s" % (lines[-1] if lines else "nothing"))
        return lines[:-1]

    def phones(self):
        out = {}
        for line in self.command("list"):
            parts = line.split()
            if not parts or parts[0] != "phone":
                continue
            fields = dict(p.split("=", 1) for p in parts[2:] if "=" in p)
            out[parts[1]] = fields
        return out


class MesSim:
    def __init__(self, procs, work, script_text):
        self.log = os.path.join(work, "messim.log")
        script = os.path.join(work, "messim.script")
        open(script, "w").write(script_text)
        port_file = os.path.join(work, "messim.port")
        self.proc = procs.start([sys.executable, os.path.join(ROOT, "tools/messim/messim.py"), "--script", script,
                                 "--log", self.log, "--port", "0", "--port-file", port_file],
                                stdout=open(os.path.join(work, "messim.out"), "w"), stderr=subprocess.STDOUT)
        self.port = int(wait_for_file(port_file, self.proc, 30, "MES simulator").strip())

    def requests(self):
        """[(kind, id)] in arrival order."""
        return [(kind, ident) for kind, ident, _ in self.replies()]

    def replies(self):
        """[(kind, id, the simulator's action)] in arrival order."""
        if self.proc.poll() is not None:
            raise ToolFailure("the MES simulator", "ended (status %s)" % self.proc.returncode)
        if not os.path.exists(self.log):
            return []
        data = open(self.log, "rb").read()
        out, pos = [], 0
        while pos < len(data):
            end = data.find(b"\n", pos)
            if end < 0:
                break
            head = data[pos:end].decode(errors="replace").split()
            if len(head) < 6 or head[0] != "REQUEST":
                break
            n = int(head[5])
            if end + 1 + n > len(data):
                break
            out.append((head[2], head[3], head[4]))
            pos = end + 1 + n + 1
        return out


# -------------------------------------------------------------- screenshots

def screenshot(png, ppm):
    for cmd in (["import", "-window", "root", png], ["convert", png, ppm]):
        tool = "screenshot (%s)" % cmd[0]
        try:
            r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=TOOL_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise ToolFailure(tool, "timed out after %d s" % TOOL_TIMEOUT)
        if r.returncode != 0:
            said = r.stderr.decode(errors="replace").strip().splitlines()
            raise ToolFailure(tool, "failed (exit status %d%s)" % (r.returncode, ": " + said[-1] if said else ""))
    return Picture(*read_ppm(ppm))


def read_ppm(path):
    """(width, height, pixels) of a binary PPM with 8-bit samples."""
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("%s: not a binary PPM of 8-bit samples (%r)" % (path, fields))
    return int(fields[1]), int(fields[2]), data[pos + 1:]


class Picture:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def px(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def count(self, x0, y0, x1, y1, colour):
        n = 0
        for y in range(max(y0, 0), min(y1, self.height)):
            row = 3 * y * self.width
            for x in range(max(x0, 0), min(x1, self.width)):
                i = row + 3 * x
                if tuple(self.pixels[i:i + 3]) == colour:
                    n += 1
        return n

    def header_text_right(self, screen_w, screen_h):
        """The rightmost column of header text (yellow) right of the
        client origin, or -1."""
        origin = self.client_origin()
        if origin is None:
            return -1
        ox, oy = origin
        right = -1
        for y in range(oy, min(oy + screen_h * 10 // 100, self.height)):
            row = 3 * y * self.width
            for x in range(min(ox + screen_w, self.width) - 1, max(right, ox), -1):
                i = row + 3 * x
                if tuple(self.pixels[i:i + 3]) == YELLOW:
                    right = x
                    break
        return right - ox if right >= 0 else -1

    def client_origin(self):
        """The header's top-left frame pixel: the station's client origin."""
        for y in range(0, min(200, self.height)):
            for x in range(0, min(200, self.width)):
                if self.px(x, y) == FRAME_DARK and self.px(x + 1, y) == FRAME_DARK and self.px(x, y + 1) == FRAME_DARK:
                    return x, y
        return None

    def cell_colours(self, screen_w, screen_h):
        """Per cell: the text colour that dominates around its centre
        (GREEN, YELLOW, RED, WHITE) or None."""
        origin = self.client_origin()
        if origin is None:
            return None
        ox, oy = origin
        hh = screen_h * 10 // 100
        a, b = screen_w // 4, (screen_h - hh) // 4
        out = []
        for i in range(16):
            c, r = i % 4, i // 4
            left, top = ox + c * a, oy + hh + r * b
            cx, cy = left + a // 2, top + b // 2
            counts = {col: self.count(cx - 100, cy - 30, cx + 100, cy + 30, col) for col in (GREEN, YELLOW, RED, WHITE)}
            best = max(counts, key=counts.get)
            out.append(best if counts[best] >= 30 else None)
        return out


NAMES = {GREEN: "green", YELLOW: "yellow", RED: "red", WHITE: "white", None: "none"}


# ---------------------------------------------------------- debug lines

PROGRESS = re.compile(r"===USB port is (-?\d+), nPos is (\d+), currentlen is (\d+), total is (\d+), progress is (\d+)=")
NEW_PORT = re.compile(r"New open USB port is (-?\d+), interface name is (.*?), new handle is (-?\d+), Show pos is (\d+)")


def read_debug(path):
    """(ready events [(slot, name)], progress {slot: [percent...]}) from the
    Wine debugstr capture, in order."""
    ready, progress = [], {}
    if not os.path.exists(path):
        return ready, progress
    for line in open(path, errors="replace"):
        m = PROGRESS.search(line)
        if m:
            progress.setdefault(int(m.group(2)), []).append(int(m.group(5)))
            continue
        m = NEW_PORT.search(line)
        if m and "Show pos" in line:
            ready.append((int(m.group(4)), m.group(2), int(m.group(1))))
    return ready, progress


def serial_of(name):
    # \\?\usb#vid_2b4c&pid_1e0a#SERIAL#{...}
    parts = name.split("#")
    return parts[2] if len(parts) > 2 else name


# ---------------------------------------------------------------- station

def make_image(args, work):
    """The run's storage image (args.image bytes in args.chunk chunks),
    made once in `work`; its path."""
    image = os.path.join(work, "zip.img")
    if not os.path.exists(image):
        subprocess.run([os.path.join(args.native, "tools/chunkimage/mkchunkimage"), image, args.image, args.chunk,
                        "2026"], check=True, stdout=subprocess.DEVNULL)
    return image


class Station:
    def __init__(self, args, procs, work, sim, mes_port, scan=False):
        self.args, self.work = args, work
        native, win64 = args.native, args.win64
        self.image = image = make_image(args, work)
        self.exe = os.path.join(work, "Quarnet.exe")
        subprocess.run([os.path.join(native, "tools/packbuild/packbuild"), "pack",
                        "--exe", os.path.join(win64, "station/app/Quarnet.exe"), "--image", image,
                        "--usb", os.path.join(win64, "platform/adbusb/AdbWinApi.dll"),
                        "--devices", DEVICE_LIST,
                        "--out", self.exe], check=True, stdout=subprocess.DEVNULL)
        if mes_port:
            ini = ("[MES_Interface]\r\nProject=%s\r\nIsConnect=1\r\nIsScan=%d\r\n"
                   "URLAddress=http://127.0.0.1:%d/mes\r\nSecURLAddress=\r\nparSITE=1000\r\n"
                   "parRESOURCE=FLASH01\r\nparOPERATION=DOWNLOAD\r\nparUSER=line\r\nparPASSWORD=secret\r\n"
                   "prefix=QN\r\npostfix=\r\n") % (args.project, 1 if scan else 0, mes_port)
            open(os.path.join(work, "MES.ini"), "w", newline="").write(ini)
        self.debug = os.path.join(work, "station-debug.log")
        env = dict(os.environ)
        env["QN_ADBSIM"] = "127.0.0.1:%d" % sim.data_port
        # Wine's own errors too (none in a sound run), so that a station
        # that ends unasked tells why.
        env["WINEDEBUG"] = "-all,err+all,warn+debugstr"
        self.started = time.time()
        self.proc = procs.start([os.path.join(ROOT, "scripts/wine-run"), self.exe], cwd=work, env=env,
                                stdout=open(os.path.join(work, "station.out"), "w"),
                                stderr=open(self.debug, "w"))

    def windows_pid(self, strict=False):
        """The Linux process that runs the packed program (found by its
        path, which is unique to this run), or the launcher's (strict:
        a Failure)."""
        deadline = time.time() + 20
        while time.time() < deadline:
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    cmd = open("/proc/%s/cmdline" % entry, "rb").read()
                except OSError:
                    continue
                first = cmd.split(b"\0")[0].rstrip()
                # Wine shows the program's own process by its Windows path.
                if first.endswith(b"Quarnet.exe") and b":\\" in first:
                    try:
                        cwd = os.readlink("/proc/%s/cwd" % entry)
                    except OSError:
                        continue
                    if cwd == self.work:
                        return int(entry)
            time.sleep(0.2)
        if strict:
            raise Failure("no Linux process of the station found")
        return self.proc.pid

    def alive(self):
        return self.proc.poll() is None

    def last_words(self, most=5):
        """The last lines of the station's error output that are not its
        debug lines (Wine's errors, a crash), for a failure's report."""
        try:
            with open(self.debug, errors="replace") as f:
                lines = [l.rstrip("\n") for l in f if ":debugstr:" not in l and l.strip()]
        except OSError:
            return []
        return lines[-most:]

    def library_file(self):
        """The Linux path of the station's %TEMP%\\AdbWinApi.dll (the path
        is its first debug line)."""
        for line in open(self.debug, errors="replace"):
            m = re.search(r'"([A-Za-z]:\\\\[^"]*AdbWinApi\.dll)"', line)
            if m:
                windows = m.group(1).replace("\\\\", "\\")
                r = subprocess.run([os.path.join(ROOT, "scripts/wine-run"), "winepath", "-u", windows],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=dict(os.environ, WINEDEBUG="-all"))
                return r.stdout.decode(errors="replace").strip() or None
        return None

    def close(self):
        """Closes the window as the operator would (WM_CLOSE to the
        station's windows) and returns the exit code."""
        ctl(self.args, "close")
        try:
            return self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure("the station did not close")


def ctl(args, *words):
    """Runs stationctl.exe in the station's prefix (or the command in
    args.ctl, which stands in for it); (exit code, output)."""
    env = dict(os.environ)
    env["WINEDEBUG"] = "-all"
    command = getattr(args, "ctl", None) or [os.path.join(ROOT, "scripts/wine-run"),
                                             os.path.join(args.win64, "tools/stationrun/stationctl.exe")]
    timeout = getattr(args, "tool_timeout", None) or TOOL_TIMEOUT
    try:
        r = subprocess.run(list(command) + list(words), env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        raise ToolFailure("stationctl %s" % words[0], "timed out after %g s" % timeout)
    return r.returncode, r.stdout.decode("utf-8", errors="replace")


def thread_cpu(pid):
    """(CPU seconds of the process's first thread, which runs the window's
    message loop under Wine; CPU seconds of the whole process), or None."""
    tick = os.sysconf("SC_CLK_TCK")

    def stat(path):
        fields = open(path).read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / tick

    try:
        return stat("/proc/%d/task/%d/stat" % (pid, pid)), stat("/proc/%d/stat" % pid)
    except (OSError, IndexError, ValueError):
        return None


def wait_until(what, seconds, check, station=None, step=0.5):
    deadline = time.time() + seconds
    while True:
        result = check()
        if result:
            return result
        if station is not None and not station.alive():
            words = station.last_words()
            raise Failure("the station ended while waiting for %s (status %s)%s" % (
                what, station.proc.returncode, "; its last error lines: " + " | ".join(words) if words else
                "; it wrote no error line"))
        if time.time() > deadline:
            raise TimedOut("timed out waiting for %s" % what)
        time.sleep(step)


def screen_size():
    w, h = os.environ.get("QN_XVFB_SCREEN", "1920x1080x24").split("x")[:2]
    return int(w), int(h)


def shoot(work, name):
    return screenshot(os.path.join(work, name + ".png"), os.path.join(work, name + ".ppm"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["demo", "e2e", "bench", "startup", "scanner"])
    ap.add_argument("--native", required=True)
    ap.add_argument("--win64", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--phones", type=int, default=4)
    ap.add_argument("--image", default="8M")
    ap.add_argument("--chunk", default="1M")
    ap.add_argument("--project", default="Quarnet-Demo")
    ap.add_argument("--fail", default="", help="SERIAL:PREFIX of a phone that fails that command")
    ap.add_argument("--timeout", type=float, default=120)
    args = ap.parse_args()
    args.native, args.win64, args.out = (os.path.abspath(p) for p in (args.native, args.win64, args.out))

    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="stationrun-")
    procs = Processes()
    code = 1
    try:
        code = run(args, work, procs)
    except Failure as e:
        log("FAILED: %s" % e)
        tail = os.path.join(work, "station-debug.log")
        if os.path.exists(tail):
            lines = open(tail, errors="replace").read().splitlines()[-15:]
            log("last station debug lines:\n  " + "\n  ".join(lines))
        code = 1
    finally:
        procs.stop_all()
        keep_logs(work, args.out)
    return code


def pack(args, work, name, image=None, usb=None, devices=None):
    out = os.path.join(work, name)
    os.makedirs(out, exist_ok=True)
    img = os.path.join(work, "small.img")
    if not os.path.exists(img):
        subprocess.run([os.path.join(args.native, "tools/chunkimage/mkchunkimage"), img, "64K", "16K", "7"],
                       check=True, stdout=subprocess.DEVNULL)
    exe = os.path.join(out, "Quarnet.exe")
    subprocess.run([os.path.join(args.native, "tools/packbuild/packbuild"), "pack",
                    "--exe", os.path.join(args.win64, "station/app/Quarnet.exe"), "--image", image or img,
                    "--usb", usb or os.path.join(args.win64, "platform/adbusb/AdbWinApi.dll"),
                    "--devices", devices or DEVICE_LIST,
                    "--out", exe], check=True, stdout=subprocess.DEVNULL)
    return out, exe


def run_startup_failures(args, work, procs):
    """Each start-up failure: the box text read from the real box, and exit
    code 1 once it is closed."""
    empty = os.path.join(work, "empty")
    open(empty, "w").close()
    garbage = os.path.join(work, "garbage.dll")
    open(garbage, "wb").write(b"MZ" + bytes(range(256)) * 64)
    cases = []

    folder, exe = pack(args, work, "destroyed")
    data = bytearray(open(exe, "rb").read())
    data[-40] ^= 0x5A  # a byte of the body: the CRC no longer fits
    open(exe, "wb").write(data)
    cases.append(("damaged package", folder, exe, None, "This file has been destroyed!"))

    folder, exe = pack(args, work, "nodevices", devices=empty)
    cases.append(("empty device list", folder, exe, None, "Init device list failed!"))

    folder, exe = pack(args, work, "notemp")
    cases.append(("TEMP not writable", folder, exe, "set TEMP=C:\\no\\such\\folder", "AdbWinApi.dll not find"))

    # A package without the library, over a loadable one an older station
    # left in TEMP: nothing of the old file may be loaded.
    folder, exe = pack(args, work, "nolib", usb=empty)
    old = "Z:" + os.path.join(args.win64, "platform/adbusb/AdbWinApi.dll").replace("/", "\\")
    cases.append(("package without the library", folder, exe, 'copy /y "%s" "%%TEMP%%\\AdbWinApi.dll" >nul' % old,
                  "Load AdbWinApi.dll failed"))

    folder, exe = pack(args, work, "badlib", usb=garbage)
    cases.append(("library does not load", folder, exe, None, "Load AdbWinApi.dll failed"))

    # A loadable module without the library's functions (a program file).
    folder, exe = pack(args, work, "noexports", usb=os.path.join(args.win64, "tools/stationrun/stationctl.exe"))
    cases.append(("library without its functions", folder, exe, None, "Load AdbWinApi.dll failed"))

    folder, exe = pack(args, work, "longurl")
    open(os.path.join(folder, "MES.ini"), "w", newline="").write(
        "[MES_Interface]\r\nIsConnect=1\r\nURLAddress=http://127.0.0.1:1/%s\r\n" % ("u" * 300))
    cases.append(("MES URL too long", folder, exe, None, "Init MES Failed\n"))

    problems = []
    for what, folder, exe, before, want in cases:
        env = dict(os.environ)
        env["WINEDEBUG"] = "-all"
        if before:
            cmd = [os.path.join(ROOT, "scripts/wine-run"), "cmd", "/c", "%s&& Quarnet.exe" % before]
        else:
            cmd = [os.path.join(ROOT, "scripts/wine-run"), exe]
        station = procs.start(cmd, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        code, text = ctl(args, "box", "60")
        text = text.replace("\r\n", "\n")  # the box shows line ends as CR LF
        try:
            status = station.wait(timeout=60)
        except subprocess.TimeoutExpired:
            status = None
        ok = code == 0 and status == 1 and (text == want if not want.endswith("\n") else
                                            text.startswith(want) and len(text) > len(want))
        log("%-32s box %-40r exit code %s  %s" % (what, text[:40], status, "ok" if ok else "WRONG"))
        if not ok:
            problems.append(what)
    if problems:
        raise Failure("start-up failures: " + ", ".join(problems))
    return 0


def xdotool(*words):
    subprocess.run(["xdotool"] + list(words), check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def focus_station_window():
    """Gives the station's X window the input focus, as the operator's first
    click would."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quarnet$"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=60).stdout.split()
    if not found:
        raise Failure("no X window of the station")
    xdotool("windowfocus", "--sync", found[0].decode())


def scanner_type(text):
    """Types `text` and Enter as a keyboard-wedge scanner does: real key
    events through the X server (XTEST) into whatever has the focus."""
    xdotool("type", "--delay", "40", text)
    xdotool("key", "Return")


def run_scanner(args, work, procs):
    """MES and scanner on: before each phone is plugged, its IMEI is typed as
    real key events; the header shows it, the phone is flashed, its START
    request carries that IMEI, and the field is empty again."""
    store = os.path.join(work, "store")
    os.makedirs(store)
    sim = PhoneSim(procs, os.path.join(args.native, "tools/phonesim/phonesim"), work, 0, store)
    mes = MesSim(procs, work, "default date 2026-12-21 08:00:00\n")
    station = Station(args, procs, work, sim, mes.port, scan=True)
    chunks = count_chunks(station.image)
    sw, sh = screen_size()
    problems = []

    # stationctl's exit status is told apart from what it printed: a call
    # that failed has read nothing.
    def read(what):
        code, text = ctl(args, what)
        return text if code == 0 else None

    def seen(what):
        code, text = ctl(args, what)
        return repr(text) if code == 0 else "unread, stationctl %s exit status %d" % (what, code)

    def holds(what, want):
        return lambda: read(what) == want

    def focus_on_field(when):
        """The scanner types into whatever has the focus: from start-up on,
        and again after each phone (and its boxes), that must be the field."""
        try:
            wait_until("the focus on the scanner field %s" % when, 10, holds("focus", "1001"), station)
        except TimedOut:
            problems.append("%s the focus is on %s, not the scanner field" % (when, seen("focus")))

    wait_until("the station window", 60, holds("field", ""), station)
    focus_on_field("at start-up")
    library = running_library(station, problems)
    baseline = wait_until("the header line", 30, lambda: shoot(work, "header").header_text_right(sw, sh) + 1, station)
    baseline -= 1
    log("scanner: %d phones, header text ends at x=%d before a scan" % (args.phones, baseline))
    # A phone plugged in with nothing scanned fails with a box; the scanner
    # must still type into the field once the box is closed.
    focus_station_window()
    sim.command("add SCANNONE imei=865000000000099 unplugged")
    sim.command("plug SCANNONE")
    code, text = ctl(args, "box", "60")
    if code != 0 or text != "Read IMEI Failed...":
        problems.append("unscanned phone: box %r" % text)

    def cell0_red():
        colours = shoot(work, "check").cell_colours(sw, sh)
        return colours is not None and colours[0] == RED

    wait_until("the unscanned phone's cell red", 30, cell0_red, station, step=1.0)
    focus_on_field("after the box")
    log("unscanned phone: box %r closed; focus %s" % (text, seen("focus")))
    for k in range(args.phones):
        serial = "SCAN%02d" % (k + 1)
        imei = "35%013d" % (7000 + k)
        sim.command("add %s imei=86%013d unplugged" % (serial, 500 + k))
        # One code a little too long: the field keeps its first 15 digits.
        scanner_type(imei + ("4" if k == 1 else ""))
        try:
            wait_until("the scanner field to hold %s" % imei, 20, holds("field", imei), station)
        except TimedOut:
            raise Failure("the typed IMEI did not reach the scanner field (%s)" % seen("field"))
        right = wait_until("the header to show the IMEI", 10,
                           lambda: max(shoot(work, "header").header_text_right(sw, sh) - baseline, 0), station)
        if right < 15 * 20:
            problems.append("%s: header text grew by only %d pixels" % (serial, right))
        if k == 0:
            shutil.copy(os.path.join(work, "header.png"), os.path.join(args.out, "station-scanned.png"))
        sim.command("plug %s" % serial)
        wait_until("%s flashed" % serial, args.timeout,
                   lambda: int(sim.phones()[serial].get("flashes", 0)) >= chunks, station)
        wait_until("%s's START and COMPLETE" % serial, 30,
                   lambda: len([1 for _, i in mes.requests() if i == "QN" + imei]) >= 2, station)
        try:
            wait_until("%s's scanner field emptied" % serial, 10, holds("field", ""), station)
            emptied = "field emptied"
        except TimedOut:
            emptied = "field not emptied (%s)" % seen("field")
            problems.append("%s: the scanner %s" % (serial, emptied))
        focus_on_field("after %s" % serial)
        wait_until("the header without the IMEI", 10,
                   lambda: shoot(work, "header").header_text_right(sw, sh) == baseline or None, station)
        cmds = sim.command("log %s" % serial)
        stored = os.path.join(store, serial + ".bin")
        same = os.path.exists(stored) and filecmp.cmp(stored, station.image, shallow=False)
        kinds = [k2 for k2, i in mes.requests() if i == "QN" + imei]
        log("%s: typed %s, header +%d px, flashed %s, MES %s, %s" %
            (serial, imei, right, "byte for byte" if same else "DIFFERENTLY", kinds, emptied))
        if not same:
            problems.append("%s does not hold the image" % serial)
        if "cmd getvar:imei" in cmds:
            problems.append("%s was asked for its IMEI" % serial)
        if kinds != ["START", "COMPLETE"]:
            problems.append("%s: MES requests %s" % (serial, kinds))
    close_station(station, library, problems)
    if problems:
        raise Failure("; ".join(problems))
    log("OK")
    return 0


def running_library(station, problems):
    """The station's copy of the library, which must exist while it runs."""
    library = station.library_file()
    if not library or not os.path.exists(library):
        problems.append("no %%TEMP%%\\AdbWinApi.dll while the station runs (%s)" % library)
    return library


def close_station(station, library, problems):
    """Closes the window; the program ends with 0 and, no worker running,
    its teardown deletes the library's copy."""
    status = station.close()
    log("station closed, exit code %d" % status)
    if status != 0:
        problems.append("station exit code %d" % status)
    if library and os.path.exists(library):
        problems.append("%s left after the window closed" % library)
    elif library:
        log("%s deleted at teardown" % library)


def count_chunks(image):
    size = os.path.getsize(image)
    chunks, pos = 0, 0
    with open(image, "rb") as f:
        while pos < size:
            f.seek(pos + 16)
            pos += 20 + int.from_bytes(f.read(4), "little")
            chunks += 1
    return chunks


def run(args, work, procs):
    if args.mode == "startup":
        return run_startup_failures(args, work, procs)
    if args.mode == "scanner":
        return run_scanner(args, work, procs)
    store = None if args.mode == "bench" else os.path.join(work, "store")
    if store:
        os.makedirs(store)
    sim = PhoneSim(procs, os.path.join(args.native, "tools/phonesim/phonesim"), work, args.phones, store)
    serials = sorted(sim.phones())
    failing = {}
    if args.fail:
        serial, prefix = args.fail.split(":", 1)
        sim.command("fault %s fail %s demo fault" % (serial, prefix))
        failing[serial] = prefix
    mes = None
    if args.mode != "bench":
        mes = MesSim(procs, work, "START date 2026-12-21 08:00:00\nCOMPLETE date 2026-12-21 08:00:00\n")
    station = Station(args, procs, work, sim, mes.port if mes else 0)
    image_size = os.path.getsize(station.image)
    chunks = count_chunks(station.image)
    sw, sh = screen_size()
    log("station: %d phones, image %d bytes in %d chunks, screen %dx%d" % (len(serials), image_size, chunks, sw, sh))

    def done(serial):
        p = sim.phones().get(serial, {})
        if serial in failing:
            return True
        return int(p.get("flashes", 0)) >= chunks

    win_pid = station.windows_pid()
    cpu0 = thread_cpu(win_pid)
    t0 = time.time()
    wait_until("every phone flashed", args.timeout, lambda: all(done(s) for s in serials), station)
    flash_seconds = time.time() - t0
    cpu1 = thread_cpu(win_pid)
    # The last flash:raw answered; the worker then marks its cell and, with
    # the MES on, reports COMPLETE.
    expected = {}
    ready, _ = read_debug(station.debug)
    slot_of = {}
    port_of = {}
    for slot, name, port in ready:
        slot_of.setdefault(serial_of(name), slot)
        port_of.setdefault(serial_of(name), port)
    for s in serials:
        if s not in slot_of:
            raise Failure("no READY line for %s" % s)
        expected[slot_of[s]] = RED if s in failing else GREEN

    def final_picture():
        pic = shoot(work, "final")
        colours = pic.cell_colours(sw, sh)
        if colours is None:
            return None
        for i in range(16):
            want = expected.get(i, WHITE)
            if colours[i] != want:
                return None
        return pic, colours

    pic, colours = wait_until("every cell final on the screen", 60, final_picture, station, step=1.0)
    elapsed = time.time() - station.started
    shot = os.path.join(args.out, "station.png")
    shutil.copy(os.path.join(work, "final.png"), shot)

    ready, progress = read_debug(station.debug)
    log("")
    log("port  phone    slot  outcome  percent steps     image on the phone")
    report_ok = True
    for s in serials:
        slot = slot_of[s]
        outcome = "FAIL" if colours[slot] == RED else ("SUCCESS" if colours[slot] == GREEN else "?")
        steps = progress.get(slot, [])
        same = "-"
        if not store and outcome == "SUCCESS":
            stored = int(sim.phones()[s].get("stored", -1))
            same = "all %d bytes" % stored if stored == image_size else "LENGTH %d" % stored
            if stored != image_size:
                report_ok = False
        if store and outcome == "SUCCESS":
            stored = os.path.join(store, s + ".bin")
            same = "byte for byte" if os.path.exists(stored) and filecmp.cmp(stored, station.image, shallow=False) \
                else "DIFFERENT"
            if same != "byte for byte":
                report_ok = False
        log("USB%-2d %-8s %4d  %-8s %3d..%-3d (%d)  %s" % (port_of[s], s, slot, outcome, steps[0] if steps else 0,
                                                       steps[-1] if steps else 0, len(steps), same))
    log("screenshot: %s" % shot)

    if args.mode == "bench":
        total = image_size * len(serials)
        log("station aggregate: %.1f MB/s (%d phones x %d bytes in %.1f s, start-up to last flash)"
            % (total / flash_seconds / 1e6, len(serials), image_size, flash_seconds))
        if cpu0 and cpu1:
            log("window thread CPU: %.1f s of %.1f s (%.0f %%); whole process %.1f s (%.0f %% of one core)"
                % (cpu1[0] - cpu0[0], flash_seconds, 100 * (cpu1[0] - cpu0[0]) / flash_seconds,
                   cpu1[1] - cpu0[1], 100 * (cpu1[1] - cpu0[1]) / flash_seconds))
        status = station.close()
        return 0 if status == 0 and report_ok else 1

    problems = []
    if not report_ok:
        problems.append("a SUCCESS phone does not hold the image")
    imeis = {s: p.get("imei", "") for s, p in sim.phones().items()}
    if args.mode == "e2e":
        problems += check_e2e(args, work, sim, mes, station, serials, slot_of, progress, expected, sw, sh, chunks)
    if mes:
        want_requests = sum(1 if s in failing else 2 for s in serials)
        try:
            wait_until("the MES requests", 30, lambda: len(mes.requests()) >= want_requests, station)
        except TimedOut:
            pass
        reqs = mes.requests()
        for s in serials:
            kinds = [k for k, i in reqs if i.endswith(imeis[s])]
            want = ["START"] if s in failing else ["START", "COMPLETE"]
            if kinds[:len(want)] != want:
                problems.append("MES requests for %s: %s" % (s, kinds))
        log("MES: %d requests (%s)" % (len(reqs), ", ".join(sorted(set(k for k, _ in reqs)))))
    close_station(station, running_library(station, problems), problems)
    if problems:
        raise Failure("; ".join(problems))
    log("OK (%.1f s)" % elapsed)
    return 0


def check_e2e(args, work, sim, mes, station, serials, slot_of, progress, expected, sw, sh, chunks):
    problems = []
    # Plugged-in phones are not flashed again: a few ticks later every phone
    # has had exactly one erase and one download per chunk, and its MES
    # requests are exactly START then COMPLETE.
    wait_until("the MES requests", 30, lambda: len(mes.requests()) >= 2 * len(serials), station)
    time.sleep(3.5)
    phones = sim.phones()
    reqs = mes.requests()
    for s in serials:
        p = phones[s]
        kinds = [k for k, i in reqs if i.endswith(p.get("imei", "-"))]
        if int(p["downloads"]) != chunks or int(p["erases"]) != 1 or kinds != ["START", "COMPLETE"]:
            problems.append("%s flashed again? downloads %s of %d chunks, erases %s, MES %s"
                            % (s, p["downloads"], chunks, p["erases"], kinds))
    log("after 3 more ticks: every phone %d downloads, 1 erase, MES START then COMPLETE" % chunks)
    # Enter and Escape do nothing; the about box opens from the system menu
    # and closes with its OK button.
    code, _ = ctl(args, "keys")
    time.sleep(1.5)
    if code != 0 or not station.alive():
        problems.append("Enter/Escape closed the station")
    code, caption = ctl(args, "about")
    # The caption is code page 936 text; under a Wine whose ANSI code page is
    # not 936 its two Chinese characters come out as "??".
    if code != 0 or caption not in ("\u5173\u4e8e Quarnet", "?? Quarnet"):
        problems.append("about box: code %d caption %r" % (code, caption))
    else:
        log("about box %r opened from the system menu and closed with OK" % caption)
    for s in serials:
        steps = progress.get(slot_of[s], [])
        if len(steps) < 10 or steps != sorted(set(steps)) or steps[-1] < 99:
            problems.append("%s: percent steps %s" % (s, steps[:5] + ["..."] + steps[-3:]))
    # Unplug one flashed phone: its cell turns to "No\nPhone" (white).
    victim = serials[len(serials) // 2]
    slot = slot_of[victim]
    sessions_before = int(sim.phones()[victim].get("flashes", 0))
    sim.command("unplug %s" % victim)

    def cell_is(colour):
        def check():
            colours = shoot(work, "check").cell_colours(sw, sh)
            return colours is not None and colours[slot] == colour
        return check

    wait_until("the unplugged phone's cell to show No Phone", 30, cell_is(WHITE), station, step=1.0)
    shutil.copy(os.path.join(work, "check.png"), os.path.join(args.out, "station-unplugged.png"))
    log("unplugged %s: cell %d shows No Phone" % (victim, slot))
    # Plug it back: it is flashed again.
    sim.command("reset %s" % victim)
    sim.command("plug %s" % victim)
    wait_until("the replugged phone flashed again", 60,
               lambda: int(sim.phones()[victim].get("flashes", 0)) >= chunks, station)
    wait_until("the replugged phone's cell green again", 30, cell_is(GREEN), station, step=1.0)
    ready, _ = read_debug(station.debug)
    if sum(1 for name in ready if serial_of(name[1]) == victim) < 2:
        problems.append("no second READY for the replugged phone")
    log("replugged %s: flashed again (%d flashes before the reset)" % (victim, sessions_before))
    if mes:
        imei = sim.phones()[victim].get("imei", "")

        def victim_kinds():
            return [k for k, i in mes.requests() if i.endswith(imei)]

        # COMPLETE follows the SUCCESS on the screen.
        try:
            wait_until("the replugged phone's MES requests", 30, lambda: len(victim_kinds()) >= 4, station)
        except TimedOut:
            pass
        kinds = victim_kinds()
        if kinds != ["START", "COMPLETE", "START", "COMPLETE"]:
            problems.append("MES requests for the replugged phone: %s" % kinds)
    problems += check_unplug_mid_download(args, work, sim, mes, station, serials[3], slot_of[serials[3]], sw, sh,
                                          chunks)
    problems += check_stale_worker(args, work, sim, station, serials, sw, sh, chunks)
    return problems


def cell_colour(work, slot, sw, sh):
    colours = shoot(work, "check").cell_colours(sw, sh)
    return colours[slot] if colours else None


def stays_empty(work, slot, sw, sh, seconds):
    """The colours the cell showed over `seconds`, sampled each half second."""
    seen = []
    deadline = time.time() + seconds
    while time.time() < deadline:
        seen.append(NAMES[cell_colour(work, slot, sw, sh)])
        time.sleep(0.5)
    return seen


def ready_count(station, serial):
    return sum(1 for _, name, _ in read_debug(station.debug)[0] if serial_of(name) == serial)


def check_unplug_mid_download(args, work, sim, mes, station, victim, slot, sw, sh, chunks):
    """A phone unplugged during a download: its cell empties at once and
    stays empty; plugged in again it gets a new worker and is flashed byte
    for byte."""
    problems = []
    store = os.path.join(work, "store")
    image_size = os.path.getsize(station.image)
    sim.command("unplug %s" % victim)
    wait_until("%s's cell empty" % victim, 30, lambda: cell_colour(work, slot, sw, sh) == WHITE, station, step=0.5)
    readies = ready_count(station, victim)
    sim.command("reset %s" % victim)
    # Half a chunk into the first download.
    sim.command("fault %s disconnect-at %d" % (victim, image_size // (2 * chunks)))
    sim.command("plug %s" % victim)
    wait_until("%s unplugged mid-download" % victim, 60, lambda: sim.phones()[victim]["plugged"] == "0", station,
               step=0.1)
    t0 = time.time()
    wait_until("%s's cell empty after the unplug" % victim, 10, lambda: cell_colour(work, slot, sw, sh) == WHITE,
               station, step=0.2)
    emptied = time.time() - t0
    seen = stays_empty(work, slot, sw, sh, 4)
    if emptied > 2.5 or any(c != "white" for c in seen):
        problems.append("unplugged mid-download: empty after %.1f s, then %s" % (emptied, seen))
    log("unplugged %s half a chunk into its first download: cell empty after %.1f s and stayed empty" %
        (victim, emptied))
    sim.command("clear %s" % victim)
    sim.command("reset %s" % victim)
    sim.command("plug %s" % victim)
    wait_until("%s flashed after the replug" % victim, 60,
               lambda: int(sim.phones()[victim].get("flashes", 0)) >= chunks, station)
    wait_until("%s's cell green after the replug" % victim, 30, lambda: cell_colour(work, slot, sw, sh) == GREEN,
               station, step=0.5)
    stored = os.path.join(store, victim + ".bin")
    if not filecmp.cmp(stored, station.image, shallow=False):
        problems.append("%s does not hold the image after the replug" % victim)
    if ready_count(station, victim) != readies + 2:
        problems.append("%s: %d new workers, not 2" % (victim, ready_count(station, victim) - readies))
    imei = sim.phones()[victim]["imei"]
    wait_until("%s's COMPLETE" % victim, 30,
               lambda: [k for k, i in mes.requests() if i.endswith(imei)][-1:] == ["COMPLETE"], station)
    kinds = [k for k, i in mes.requests() if i.endswith(imei)]
    if kinds != ["START", "COMPLETE", "START", "START", "COMPLETE"]:
        problems.append("MES requests for %s: %s" % (victim, kinds))
    log("replugged %s: a new worker flashed it byte for byte" % victim)
    return problems


def check_stale_worker(args, work, sim, station, serials, sw, sh, chunks):
    """A worker held by its question box while its phone goes: the cell
    empties at once, and the worker's FAIL after the box never lands."""
    problems = []
    # A free slot: one phone goes for good.
    gone = serials[-1]
    gone_slot = [slot for slot, name, _ in read_debug(station.debug)[0] if serial_of(name) == gone][-1]
    sim.command("remove %s" % gone)
    wait_until("%s's cell empty" % gone, 30, lambda: cell_colour(work, gone_slot, sw, sh) == WHITE, station)
    serial = "STALE"
    sim.command("add %s mem=none" % serial)
    code, text = ctl(args, "box", "60", "FastbootDlg", "none")
    ready = [slot for slot, name, _ in read_debug(station.debug)[0] if serial_of(name) == serial]
    if code != 0 or not ready:
        return ["no question box for a phone without a memory report (%r)" % text]
    slot = ready[-1]
    sim.command("unplug %s" % serial)
    wait_until("the held phone's cell empty", 10, lambda: cell_colour(work, slot, sw, sh) == WHITE, station, step=0.2)
    code, _ = ctl(args, "box", "10", "FastbootDlg", "yes")
    seen = stays_empty(work, slot, sw, sh, 4)
    if code != 0 or any(c != "white" for c in seen):
        problems.append("stale worker: box answered %d, cell then %s" % (code, seen))
    log("held worker's phone unplugged: cell empty; its FAIL after the box never landed (%s)" % seen[-1])
    sim.command("remove %s" % serial)
    return problems


if __name__ == "__main__":
    sys.exit(main())
