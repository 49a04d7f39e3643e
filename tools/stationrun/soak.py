#!/usr/bin/env python3
"""Fault soak of the real station: Quarnet.exe under Wine beside the phone
simulator and the MES simulator (make soak, scripts/soak).

Each cycle plugs every phone, lets the station flash it and unplugs it once
its cell is final; some phones carry a fault drawn from the seed (unplug or
a disconnect at a drawn byte of a drawn chunk, FAIL on flash, a stall past
the read timeout, garbage and 3-byte replies, a wrong endpoint count, an MES
refusal of START or COMPLETE). Per cycle and in total it reports each
phone's outcome against the one its fault calls for, the reason the station
gives for every FAIL, the byte-for-byte check of every phone that holds the
image, the MES requests against the phones and hangs (a cell not final
within its bound). After every cycle it samples what the station's process
holds (handles, threads, GDI and USER objects, memory) and at the end
judges each figure by its trend after a warm-up and by its last value
against the warm-up's.

An instrument that fails (stationctl, a screenshot, a simulator) ends the
run with one "SOAK FAILED: ..." line naming the tool, the cycle and the
totals so far; so does a crash (the station's process ends or no longer
answers, or the prefix's wineserver is a new one).

    soak.py --native BUILD --win64 BUILD --out DIR [--seed N] [--cycles N]
            [--only-cycle N] [--phones N] [--ctl COMMAND] [--tool-timeout S]

A cycle's plan depends only on the seed and the cycle's number, so
--only-cycle N with the same seed replays cycle N alone.
"""
import argparse
import collections
import filecmp
import os
import random
import re
import shlex
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stationrun as sr  # noqa: E402

# fault kind -> (outcome, MES requests) the station must show for it.
#   SUCCESS / FAIL: the cell's final state; GONE: the phone went, the cell
#   is empty; IGNORED: never opened (its cell stays empty).
EXPECTED = {
    "none": ("SUCCESS", ["START", "COMPLETE"]),
    "stall": ("SUCCESS", ["START", "COMPLETE"]),
    "fail-flash": ("FAIL", ["START"]),
    "garbage": ("FAIL", ["START"]),
    "short": ("FAIL", ["START"]),
    "garbage-imei": ("FAIL", []),
    "short-imei": ("FAIL", []),
    "unplug": ("GONE", ["START"]),
    "disconnect": ("GONE", ["START"]),
    "endpoints": ("IGNORED", []),
    "refuse-start": ("FAIL", ["START"]),
    "refuse-complete": ("FAIL", ["START", "COMPLETE"]),
}
FAULTS = [k for k in EXPECTED if k != "none"]
# The reason the station gives in its debug lines for a FAIL, by the fault
# command that causes it. The station writes one for a queued command that
# fails (the engine's error text) and for a failed phone information
# query; a FAIL of the IMEI query or of an MES request shows its reason in a
# box, and one of a download or of flash:raw none at all.
GET_INFO_FAILED = "\\n=============Get Phone info failed==============="
REASONS = {"garbage erase:all": "unknown status code", "short erase:all": "status malformed (3 bytes)",
           "garbage oem device-info": GET_INFO_FAILED, "short oem device-info": GET_INFO_FAILED}
REASON_LINE = re.compile(r'^[0-9a-f]+:warn:debugstr:OutputDebugStringA "(remote: .*|unknown status code|'
                         r'status malformed \(\d+ bytes\)|%s)"$' % re.escape(GET_INFO_FAILED))
# Boxes the worker raises for a fault (closed by the soak as the operator).
BOXES = {"garbage-imei": "Read IMEI Failed...", "short-imei": "Read IMEI Failed...",
         "refuse-start": "Soak refusal START", "refuse-complete": "Soak refusal COMPLETE"}
FAULT_SHARE = 0.4      # of the phones in a cycle
PHONE_BOUND = 90.0     # seconds from plug to a final cell
EMPTY_BOUND = 40.0     # seconds from the last final cell to 16 empty cells
PAUSE_MS = 20000       # a paused phone waits this long for the soak to pull it
WARM_UP_CYCLES = 10    # at least this many cycles before a figure is judged
# Per figure: the share of the run taken as warm-up, then the least-squares
# slope per cycle after it and the last value less the warm-up's, each at
# most this, and the fewest cycles a run needs for the figure to be judged
# at all. A leak of one handle, thread, GDI or USER object per ten phones
# (16 per cycle), or of more than 2 KiB per phone, is above both.
# Wine keeps released DCs for reuse, as many as were in use at once: the
# count grows in steps with the most boxes painted at once (16 workers, up
# to four windows each), so its bounds leave room for that and still catch
# one DC left per cycle within the run (growth) or per phone (slope).
# The heap grows the same way, in steps up to the most it held at once,
# which depends on which faults meet in one cycle: in 100-cycle runs it
# stepped up until the 47th cycle and then held within a few hundred KiB,
# so memory's warm-up is the first half, and a run shorter than 100 cycles
# (whose half can end inside the climb: a 30-cycle run still climbed 180
# KiB a cycle after its 15th) has its memory reported, not judged. After
# the warm-up the figure still creeps by what Wine's WinINet keeps of each
# request, all handles closed: a bare
# loop of the station's POSTs grows 0.16 KiB a request, and in the station
# (32 requests a cycle, from 16 threads at once) the process heap that
# WinINet uses grew 13 KiB a cycle while the heap of the station's own code
# stayed flat; with that heap's late steps the whole figure rose 7 to 30 KiB
# a cycle from run to run on one machine.
BOUNDS = collections.OrderedDict([
    ("handles", (0.25, 0.1, 2, 0)), ("threads", (0.25, 0.05, 0, 0)), ("gdi", (0.25, 0.1, 2, 0)),
    ("dcs", (0.25, 2.0, 64, 0)), ("user", (0.25, 0.1, 2, 0)), ("windows", (0.25, 0.1, 2, 0)),
    ("memory", (0.5, 32.0, 2048, 100)),  # KiB of anonymous resident memory
])
UNITS = {"memory": " KiB"}


class Crash(sr.Failure):
    """The station's process, or the Wine under it, went down."""


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


def imei_of(cycle, phone):
    return "86%05d%02d000000" % (cycle, phone)


def chunk_sizes(image):
    """The length of each chunk (header included): one download each."""
    size, pos, out = os.path.getsize(image), 0, []
    with open(image, "rb") as f:
        while pos < size:
            f.seek(pos + 16)
            n = 20 + int.from_bytes(f.read(4), "little")
            out.append(n)
            pos += n
    return out


def plan_cycle(seed, cycle, phones, sizes):
    """[(fault, fault commands)] per phone; only the seed, the cycle number
    and the image's chunks decide it."""
    rng = random.Random("%d/%d" % (seed, cycle))
    out = []
    for _ in range(phones):
        kind = rng.choice(FAULTS) if rng.random() < FAULT_SHARE else "none"
        prefix = rng.choice(["oem device-info", "erase:all", "download:", "flash:raw"])
        chunk = rng.randint(1, len(sizes))
        cmds = {
            "stall": ["stall %d flash:raw" % rng.randint(1500, 2500)],
            "fail-flash": ["fail flash:raw soak fault"],
            "garbage": ["garbage %s" % prefix],
            "short": ["short %s" % prefix],
            "garbage-imei": ["garbage getvar:imei"],
            "short-imei": ["short getvar:imei"],
            # The soak pulls the phone while it holds the data (0: before
            # the first byte).
            "unplug": ["pause-at %d %d %d" % (rng.randint(0, sizes[chunk - 1] - 1), PAUSE_MS, chunk)],
            "disconnect": ["disconnect-at %d %d" % (rng.randint(1, sizes[chunk - 1] - 1), chunk)],
            "endpoints": ["endpoints %d" % rng.choice([1, 3])],
        }.get(kind, [])
        out.append((kind, cmds))
    return out


class Boxes(threading.Thread):
    """Closes every box captioned "Quarnet" with OK, as the operator would,
    and keeps their texts; a failure of its tool is kept for the soak."""

    def __init__(self, args):
        super().__init__(daemon=True)
        self.args, self.texts, self.lock, self.stop, self.error = args, [], threading.Lock(), False, None

    def run(self):
        while not self.stop:
            try:
                code, text = sr.ctl(self.args, "box", "1")
            except sr.Failure as e:
                self.error = e
                return
            if code == 0:
                with self.lock:
                    self.texts.append(text)
            elif code != 1:  # 1: no box in that second
                self.error = sr.ToolFailure("stationctl box", "failed (exit status %d)" % code)
                return

    def check(self):
        if self.error:
            raise self.error

    def take(self):
        with self.lock:
            out, self.texts = self.texts, []
        return out


class Tail:
    """New lines of a growing file."""

    def __init__(self, path):
        self.path, self.pos, self.rest = path, 0, b""

    def lines(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, "rb") as f:
            f.seek(self.pos)
            data = f.read()
        self.pos += len(data)
        data = self.rest + data
        parts = data.split(b"\n")
        self.rest = parts.pop()
        return [p.decode(errors="replace") for p in parts]


class WineServer:
    """The wineserver of the prefix: the process that holds the lock file
    of the prefix's server folder (the folder named by the prefix's device
    and inode), which a server holds from its start to its end and by which
    Wine itself tells which server runs. Not the processes whose working
    folder is that folder: the server leaves it for the prefix's folder
    while it saves the registry (every 30 s while there are changes, longer
    on a loaded machine), and `wineserver -k`, `-w` and a server still
    starting up sit in it too without being the server."""

    def __init__(self, prefix):
        st = os.stat(prefix)
        self.folder = "server-%x-%x" % (st.st_dev, st.st_ino)
        self.pid = self.find()
        if self.pid is None:
            raise Crash("no wineserver runs for the prefix %s" % prefix)

    @staticmethod
    def lock_holders():
        """{(major, minor, inode): pid} of the POSIX write locks held."""
        held = {}
        with open("/proc/locks") as f:
            for line in f:
                # "1: POSIX  ADVISORY  WRITE 3491 fe:00:10953757 0 EOF"; a
                # waiter's line has "->" after its number.
                words = line.split()
                if len(words) < 6 or words[1] != "POSIX" or words[3] != "WRITE":
                    continue
                major, minor, inode = words[5].split(":")
                held[(int(major, 16), int(minor, 16), int(inode))] = int(words[4])
        return held

    def find(self):
        held = self.lock_holders()
        for pid in sorted(set(held.values())):
            try:
                with open("/proc/%d/comm" % pid) as f:
                    if not f.read().startswith("wineserver"):
                        continue
                fds = "/proc/%d/fd" % pid
                for fd in os.listdir(fds):
                    path = os.readlink(os.path.join(fds, fd))
                    if os.path.basename(path) != "lock" or os.path.basename(os.path.dirname(path)) != self.folder:
                        continue
                    st = os.stat(os.path.join(fds, fd))
                    if held.get((os.major(st.st_dev), os.minor(st.st_dev), st.st_ino)) == pid:
                        return pid
            except OSError:  # ended meanwhile
                continue
        return None

    def check(self):
        now = self.find()
        if now != self.pid:
            raise Crash("the prefix's wineserver (pid %d) is gone%s" % (
                self.pid, ", a new one runs (pid %d)" % now if now else ""))


def anonymous_kib(pid):
    """The process's anonymous resident memory (its heaps), or None."""
    try:
        for line in open("/proc/%d/status" % pid):
            if line.startswith("RssAnon:"):
                return int(line.split()[1])
    except OSError:
        return None
    return None


def sample(args, linux_pid):
    """What the station's process holds: {figure: value}."""
    code, text = sr.ctl(args, "counts")
    if code == 1:
        raise Crash("the station no longer answers (stationctl counts found no station window in 30 s)")
    if code != 0:
        raise sr.ToolFailure("stationctl counts", "failed (exit status %d)" % code)
    words = text.split()
    if len(words) % 2 or not words:
        raise sr.ToolFailure("stationctl counts", "printed %r" % text)
    figures = collections.OrderedDict()
    for name, value in zip(words[::2], words[1::2]):
        if name not in BOUNDS or not value.isdigit():
            raise sr.ToolFailure("stationctl counts", "printed %r" % text)
        figures[name] = int(value)
    memory = anonymous_kib(linux_pid)
    if memory is None:
        raise Crash("the station's process (pid %d) is gone" % linux_pid)
    figures["memory"] = memory
    return figures


def slope(values):
    """Least-squares slope per step."""
    n = len(values)
    mx, my = (n - 1) / 2.0, sum(values) / float(n)
    sxx = sum((i - mx) ** 2 for i in range(n))
    return sum((i - mx) * (v - my) for i, v in enumerate(values)) / sxx


def warm_up(share, count):
    """The number of samples taken as warm-up of a figure in a run of count."""
    return max(1, min(max(int(count * share), WARM_UP_CYCLES), count - 3))


def judge(samples):
    """(lines, one-line summary, problems) for the sampled figures: after
    each figure's warm-up, the slope and the growth from the warm-up's last
    sample."""
    lines, summary, problems = [], [], []
    if not samples:
        return lines, "figures not sampled", ["no sample of the station"]
    lines.append("figures (sampled after each cycle; each judged from the last cycle of its warm-up)")
    for name in samples[0]:
        values = [s[name] for s in samples]
        unit = UNITS.get(name, "")
        share, max_slope, max_growth, least = BOUNDS[name]
        warm = warm_up(share, len(values))
        judged = values[warm - 1:]
        growth = values[-1] - values[warm - 1]
        if len(values) < least:
            why = "not judged: %d cycle%s, at least %d needed" % (len(values), "" if len(values) == 1 else "s", least)
            summary.append("%s %d -> %d%s (%s)" % (name, values[0], values[-1], unit, why))
            lines.append("  %-8s first %d, last %d%s; %s %s" % (name, values[0], values[-1], unit, name, why))
            continue
        if len(judged) >= 3:
            k = slope(judged)
            bad = [what for what, over in (("slope", k > max_slope), ("growth", growth > max_growth)) if over]
            trend = "slope %+.3f/cycle (at most %g), growth %+d (at most %d)%s" % (
                k, max_slope, growth, max_growth, "  " + " and ".join(bad).upper() + " TOO HIGH" if bad else "  ok")
            summary.append("%s %d -> %d%s (%+.2f/cycle)" % (name, values[0], values[-1], unit, k))
            problems += ["%s %s too high" % (name, what) for what in bad]
        else:
            trend = "not judged (too few cycles for a trend)"
            summary.append("%s %d -> %d%s (no trend)" % (name, values[0], values[-1], unit))
        lines.append("  %-8s first %d, warm-up %d cycle%s to %d, last %d%s; %s" % (
            name, values[0], warm, "" if warm == 1 else "s", values[warm - 1], values[-1], unit, trend))
    return lines, ", ".join(summary), problems


class Soak:
    def __init__(self, args, work, procs):
        self.args, self.work, self.procs = args, work, procs
        self.where = "before the first cycle"  # for a failure's report
        self.done = 0
        self.total = collections.OrderedDict((k, 0) for k in (
            "phones", "faults", "wrong", "bytes", "bytes_bad", "mes_bad", "reasons_bad", "hangs", "stale",
            "boxes_bad"))
        self.samples = []
        self.server = None
        self.station = None

    def totals_text(self):
        t = self.total
        return ("%d cycle%s, %d phones, %d with a fault; wrong outcomes %d; byte-for-byte %d of %d; MES mismatches "
                "%d; wrong FAIL reasons %d; hangs %d; stale FAILs %d; unexpected boxes %d"
                % (self.done, "" if self.done == 1 else "s", t["phones"], t["faults"], t["wrong"], t["bytes"],
                   t["bytes"] + t["bytes_bad"], t["mes_bad"], t["reasons_bad"], t["hangs"], t["stale"],
                   t["boxes_bad"]))

    def check_alive(self):
        """A crash, when one is the cause."""
        if self.server:
            self.server.check()
        if self.station and not self.station.alive():
            raise Crash("the station's process ended (status %s)" % self.station.proc.returncode)

    def failed(self, e):
        """The one line of a run that ended on a failure."""
        cause = str(e)
        try:
            self.check_alive()
        except Crash as crash:
            if str(crash) != cause:
                e, cause = crash, "%s (seen as: %s)" % (crash, e)
        kind = "crash: " if isinstance(e, Crash) else ""
        return "SOAK FAILED: %s%s %s; totals so far: %s" % (kind, cause, self.where, self.totals_text())

    def run(self):
        args, work = self.args, self.work
        store = os.path.join(work, "store")
        os.makedirs(store)
        serials = ["SOAK%02d" % (i + 1) for i in range(args.phones)]
        cycles = [args.only_cycle] if args.only_cycle else list(range(1, args.cycles + 1))
        sizes = chunk_sizes(sr.make_image(args, work))
        plans = {c: plan_cycle(args.seed, c, args.phones, sizes) for c in cycles}
        rules = ["default date 2026-12-21 08:00:00"]
        for c, plan in plans.items():
            for i, (kind, _) in enumerate(plan):
                if kind == "refuse-start":
                    rules.append("imei:%s/START refuse Soak refusal START" % imei_of(c, i))
                elif kind == "refuse-complete":
                    rules.append("imei:%s/COMPLETE refuse Soak refusal COMPLETE" % imei_of(c, i))
        sim = sr.PhoneSim(self.procs, os.path.join(args.native, "tools/phonesim/phonesim"), work, 0, store)
        mes = sr.MesSim(self.procs, work, "\n".join(rules) + "\n")
        station = self.station = sr.Station(args, self.procs, work, sim, mes.port)
        sw, sh = sr.screen_size()
        debug = Tail(station.debug)
        boxes = Boxes(args)
        sr.wait_until("the station window", 60, lambda: sr.ctl(args, "field")[0] == 0, station)
        if not os.environ.get("QN_WINEPREFIX"):
            raise sr.Failure("QN_WINEPREFIX is not set (run the soak through scripts/with-xvfb)")
        self.server = WineServer(os.environ["QN_WINEPREFIX"])
        linux_pid = station.windows_pid(strict=True)
        boxes.start()
        try:
            sr.log("soak: seed %d, %d cycles, %d phones, image %d bytes in %d chunks, screen %dx%d"
                   % (args.seed, len(cycles), args.phones, os.path.getsize(station.image), len(sizes), sw, sh))
            mes_seen = 0
            for cycle in cycles:
                self.where = "in cycle %d" % cycle
                result = run_cycle(self, sim, mes, debug, boxes, serials, cycle, plans[cycle], len(sizes), sw, sh,
                                   mes_seen)
                mes_seen = result["mes_seen"]
                for k in self.total:
                    self.total[k] += result.get(k, 0)
                self.done += 1
                sr.log(result["line"])
                for d in result["details"]:
                    sr.log("    " + d)
                figures = sample(args, linux_pid)
                self.samples.append(figures)
                sr.log("           station: " + ", ".join("%s %d%s" % (k, v, UNITS.get(k, ""))
                                                          for k, v in figures.items()))
                self.check_alive()
            self.where = "after the last cycle"
        finally:
            boxes.stop = True
        boxes.join(timeout=sr.TOOL_TIMEOUT + 10)
        status = station.close()
        lines, figures, figure_problems = judge(self.samples)
        sr.log("")
        for line in lines:
            sr.log(line)
        t = self.total
        problems = ["%s %d" % (what, t[k]) for k, what in (
            ("wrong", "wrong outcomes"), ("bytes_bad", "phones without the image"), ("mes_bad", "MES mismatches"),
            ("reasons_bad", "wrong FAIL reasons"), ("hangs", "hangs"), ("stale", "stale FAILs"),
            ("boxes_bad", "cycles with unexpected boxes")) if t[k]]
        if status != 0:
            problems.append("station exit code %s" % status)
        problems += figure_problems
        closing = "seed %d, %s; %s; station exit code %s" % (args.seed, self.totals_text(), figures, status)
        if problems:
            sr.log("SOAK FAILED: %s; %s" % ("; ".join(problems), closing))
            return 1
        sr.log("SOAK PASSED: %s" % closing)
        return 0


def run_cycle(soak, sim, mes, debug, boxes, serials, cycle, plan, chunks, sw, sh, mes_seen):
    station = soak.station
    t0 = time.time()
    known = sim.phones()
    for i, s in enumerate(serials):
        if s in known:
            sim.command("remove %s" % s)
        sim.command("add %s imei=%s unplugged" % (s, imei_of(cycle, i)))
        for c in plan[i][1]:
            sim.command("fault %s %s" % (s, c))
    slot_of, outcome, final_at, went_white = {}, {}, {}, {}
    plugged_at = {}
    for s in serials:
        sim.command("plug %s" % s)
        plugged_at[s] = time.time()
    unplugged = set()
    stale = []
    hangs = []
    reasons = []
    while True:
        for line in debug.lines():
            m = sr.NEW_PORT.search(line)
            if m:
                slot_of[sr.serial_of(m.group(2))] = int(m.group(4))
            m = REASON_LINE.match(line)
            if m:
                reasons.append(m.group(1))
        boxes.check()
        soak.check_alive()
        pic = sr.shoot(soak.work, "soak")
        colours = pic.cell_colours(sw, sh) or [None] * 16
        phones = sim.phones()
        replies = mes.replies()[mes_seen:]
        reqs = [(k, i) for k, i, _ in replies]
        now = time.time()
        for i, s in enumerate(serials):
            if s in outcome:
                # Once empty a cell stays empty: a late FAIL must not land.
                slot = slot_of.get(s)
                if s in went_white and slot is not None and colours[slot] == sr.RED:
                    stale.append(s)
                continue
            kind = plan[i][0]
            p = phones.get(s, {})
            slot = slot_of.get(s)
            colour = colours[slot] if slot is not None else None
            kinds = [k for k, imei in reqs if imei == "QN" + imei_of(cycle, i)]
            if kind == "unplug" and s not in unplugged:
                if any(l.startswith("cmd ! paused") for l in sim.command("log %s" % s)):
                    sim.command("unplug %s" % s)
                    unplugged.add(s)
                    continue
            result = None
            if p.get("plugged") == "0":
                # Gone by its fault: the worker may fail before the scan
                # notices; what counts is the empty cell.
                if colour == sr.WHITE:
                    result = "GONE"
            elif kind == "endpoints" and slot is None and now - plugged_at[s] > 6:
                result = "IGNORED"
            elif colour == sr.RED:
                result = "FAIL"
            elif colour == sr.GREEN and int(p.get("flashes", 0)) >= chunks and "COMPLETE" in kinds:
                # COMPLETE answered; only a refusal (a box, then red) may
                # still change the cell.
                refused = any(k == "COMPLETE" and ident == "QN" + imei_of(cycle, i) and a == "refuse"
                              for k, ident, a in replies)
                final_at.setdefault(s, now)
                if not refused and now - final_at[s] > 1.5:
                    result = "SUCCESS"
            if result:
                outcome[s] = result
                if p.get("plugged") == "1":
                    sim.command("unplug %s" % s)
            elif now - plugged_at[s] > PHONE_BOUND:
                outcome[s] = "HANG"
                hangs.append(s)
                sim.command("unplug %s" % s)
        for s in outcome:
            slot = slot_of.get(s)
            if slot is not None and colours[slot] == sr.WHITE:
                went_white.setdefault(s, now)
        if len(outcome) == len(serials):
            if all(colours[slot_of[s]] == sr.WHITE for s in serials if s in slot_of):
                break
            if now - max(plugged_at.values()) > PHONE_BOUND + EMPTY_BOUND:
                hangs += [s for s in serials if s in slot_of and colours[slot_of[s]] != sr.WHITE]
                break
        time.sleep(0.3)

    # The MES requests of this cycle, and the checks.
    time.sleep(0.5)
    for line in debug.lines():
        m = REASON_LINE.match(line)
        if m:
            reasons.append(m.group(1))
    reqs_all = mes.requests()
    reqs = reqs_all[mes_seen:]
    result = {"phones": len(serials), "faults": 0, "wrong": 0, "bytes": 0, "bytes_bad": 0, "mes_bad": 0,
              "reasons_bad": 0, "hangs": len(set(hangs)), "stale": len(set(stale)), "boxes_bad": 0, "details": [],
              "mes_seen": len(reqs_all)}
    want_boxes = sorted(BOXES[k] for k, _ in plan if k in BOXES)
    got_boxes = sorted(boxes.take())
    faults = []
    want_reasons = []
    for i, s in enumerate(serials):
        kind = plan[i][0]
        want, want_mes = EXPECTED[kind]
        if kind != "none":
            result["faults"] += 1
            faults.append("%s %s" % (s, kind))
        got = outcome.get(s, "HANG")
        want_reasons += [REASONS[c] for c in plan[i][1] if got == "FAIL" and c in REASONS]
        kinds = [k for k, imei in reqs if imei == "QN" + imei_of(cycle, i)]
        if got != want:
            result["wrong"] += 1
            result["details"].append("%s (%s): outcome %s, wanted %s" % (s, kind, got, want))
        if kinds != want_mes:
            result["mes_bad"] += 1
            result["details"].append("%s (%s): MES %s, wanted %s" % (s, kind, kinds, want_mes))
        if got == "SUCCESS" or kind == "refuse-complete":
            path = os.path.join(soak.work, "store", s + ".bin")
            if os.path.exists(path) and filecmp.cmp(path, station.image, shallow=False):
                result["bytes"] += 1
            else:
                result["bytes_bad"] += 1
                result["details"].append("%s (%s): does not hold the image byte for byte" % (s, kind))
    got_reasons, wanted_reasons = collections.Counter(reasons), collections.Counter(want_reasons)
    if got_reasons != wanted_reasons:
        result["reasons_bad"] = sum(((got_reasons - wanted_reasons) + (wanted_reasons - got_reasons)).values())
        result["details"].append("FAIL reasons %s, wanted %s" % (sorted(reasons), sorted(want_reasons)))
    strays = [imei for _, imei in reqs if not re.match(r"QN86%05d\d{2}0{6}$" % cycle, imei)]
    if strays:
        result["mes_bad"] += len(strays)
        result["details"].append("MES requests of no phone of this cycle: %s" % strays)
    if got_boxes != want_boxes:
        result["boxes_bad"] = 1
        result["details"].append("boxes %s, wanted %s" % (got_boxes, want_boxes))
    for s in set(stale):
        result["details"].append("%s: FAIL landed after its cell was empty" % s)
    for s in set(hangs):
        result["details"].append("%s: not final within its bound" % s)
    ok = not (result["wrong"] or result["mes_bad"] or result["bytes_bad"] or result["reasons_bad"]
              or result["hangs"] or result["stale"] or result["boxes_bad"])
    result["line"] = ("cycle %3d: %s; outcomes %d/%d as called for, FAIL reasons %d, byte-for-byte %d/%d, "
                      "MES %d/%d, hangs %d, %.1f s  %s"
                      % (cycle, ", ".join(faults) or "no faults", len(serials) - result["wrong"], len(serials),
                         len(reasons), result["bytes"], result["bytes"] + result["bytes_bad"],
                         len(serials) - result["mes_bad"], len(serials), result["hangs"], time.time() - t0,
                         "ok" if ok else "WRONG"))
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--native", required=True)
    ap.add_argument("--win64", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--cycles", type=int, default=100)
    ap.add_argument("--only-cycle", type=int, default=0)
    ap.add_argument("--phones", type=int, default=16)
    ap.add_argument("--image", default="256K")
    ap.add_argument("--chunk", default="64K")
    ap.add_argument("--project", default="Quarnet-Soak")
    ap.add_argument("--ctl", type=shlex.split, default=None,
                    help="command that stands in for stationctl.exe under Wine (its words are appended)")
    ap.add_argument("--tool-timeout", type=float, default=sr.TOOL_TIMEOUT, help="seconds for one call of a tool")
    args = ap.parse_args()
    args.native, args.win64, args.out = (os.path.abspath(p) for p in (args.native, args.win64, args.out))
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="soak-")
    procs = sr.Processes()
    soak = Soak(args, work, procs)
    code = 1
    try:
        code = soak.run()
    except sr.Failure as e:
        sr.log(soak.failed(e))
    finally:
        procs.stop_all()
        sr.keep_logs(work, args.out, "soak.png")
    return code


if __name__ == "__main__":
    sys.exit(main())
