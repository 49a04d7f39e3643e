#!/usr/bin/env python3
"""Fault soak of the real station: Quarnet.exe under Wine beside the phone
simulator and the MES simulator (make soak, scripts/soak).

Each cycle plugs every phone, lets the station flash it and unplugs it once
its cell is final; some phones carry a fault drawn from the seed (unplug
mid-download, FAIL on flash, a stall past the read timeout, garbage and
3-byte replies, a disconnect after N bytes, a wrong endpoint count, an MES
refusal of START or COMPLETE). Per cycle and in total it reports each
phone's outcome against the one its fault calls for, the byte-for-byte check
of every phone that holds the image, the MES requests against the phones,
hangs (a cell not final within its bound), crashes, and the station's handle
and thread counts at the start and the end.

    soak.py --native BUILD --win64 BUILD --out DIR [--seed N] [--cycles N]
            [--only-cycle N] [--phones N]

A cycle's plan depends only on the seed and the cycle's number, so
--only-cycle N with the same seed replays cycle N alone.
"""
import argparse
import filecmp
import os
import random
import re
import shutil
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
# Boxes the worker raises for a fault (closed by the soak as the operator).
BOXES = {"garbage-imei": "Read IMEI Failed...", "short-imei": "Read IMEI Failed...",
         "refuse-start": "Soak refusal START", "refuse-complete": "Soak refusal COMPLETE"}
FAULT_SHARE = 0.4      # of the phones in a cycle
PHONE_BOUND = 90.0     # seconds from plug to a final cell
EMPTY_BOUND = 40.0     # seconds from the last final cell to 16 empty cells


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


def imei_of(cycle, phone):
    return "86%05d%02d000000" % (cycle, phone)


def plan_cycle(seed, cycle, phones, chunk):
    """[(fault, fault commands)] per phone; only the seed and the cycle
    number decide it."""
    rng = random.Random("%d/%d" % (seed, cycle))
    out = []
    for _ in range(phones):
        kind = rng.choice(FAULTS) if rng.random() < FAULT_SHARE else "none"
        prefix = rng.choice(["oem device-info", "erase:all", "download:", "flash:raw"])
        cmds = {
            "stall": ["stall %d flash:raw" % rng.randint(1500, 2500)],
            "fail-flash": ["fail flash:raw soak fault"],
            "garbage": ["garbage %s" % prefix],
            "short": ["short %s" % prefix],
            "garbage-imei": ["garbage getvar:imei"],
            "short-imei": ["short getvar:imei"],
            "unplug": ["stall 3000 download:"],  # the soak unplugs while it waits
            "disconnect": ["disconnect-at %d" % rng.randint(1, chunk - 1)],
            "endpoints": ["endpoints %d" % rng.choice([1, 3])],
        }.get(kind, [])
        out.append((kind, cmds))
    return out


class Boxes(threading.Thread):
    """Closes every box captioned "Quarnet" with OK, as the operator would,
    and keeps their texts."""

    def __init__(self, args):
        super().__init__(daemon=True)
        self.args, self.texts, self.lock, self.stop = args, [], threading.Lock(), False

    def run(self):
        while not self.stop:
            code, text = sr.ctl(self.args, "box", "1")
            if code == 0:
                with self.lock:
                    self.texts.append(text)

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


def counts(args):
    code, text = sr.ctl(args, "counts")
    m = re.match(r"handles (\d+) threads (\d+)", text)
    return (int(m.group(1)), int(m.group(2))) if code == 0 and m else None


def run_soak(args, work, procs):
    store = os.path.join(work, "store")
    os.makedirs(store)
    serials = ["SOAK%02d" % (i + 1) for i in range(args.phones)]
    cycles = [args.only_cycle] if args.only_cycle else list(range(1, args.cycles + 1))
    chunk = parse_size(args.chunk)
    plans = {c: plan_cycle(args.seed, c, args.phones, chunk) for c in cycles}
    rules = ["default date 2026-12-21 08:00:00"]
    for c, plan in plans.items():
        for i, (kind, _) in enumerate(plan):
            if kind == "refuse-start":
                rules.append("imei:%s/START refuse Soak refusal START" % imei_of(c, i))
            elif kind == "refuse-complete":
                rules.append("imei:%s/COMPLETE refuse Soak refusal COMPLETE" % imei_of(c, i))
    sim = sr.PhoneSim(procs, os.path.join(args.native, "tools/phonesim/phonesim"), work, 0, store)
    mes = sr.MesSim(procs, work, "\n".join(rules) + "\n")
    station = sr.Station(args, procs, work, sim, mes.port)
    chunks = sr.count_chunks(station.image)
    sw, sh = sr.screen_size()
    debug = Tail(station.debug)
    boxes = Boxes(args)
    sr.wait_until("the station window", 60, lambda: sr.ctl(args, "field")[0] == 0, station)
    boxes.start()
    time.sleep(2)
    start_counts = counts(args)
    sr.log("soak: seed %d, %d cycles, %d phones, image %d bytes in %d chunks, screen %dx%d; station %s at start"
           % (args.seed, len(cycles), args.phones, os.path.getsize(station.image), chunks, sw, sh,
              "handles %d threads %d" % start_counts if start_counts else "counts unknown"))

    total = {"phones": 0, "faults": 0, "wrong": 0, "bytes": 0, "bytes_bad": 0, "mes_bad": 0, "hangs": 0,
             "stale": 0, "boxes_bad": 0}
    mes_seen = 0
    warm_counts = None
    try:
        for cycle in cycles:
            plan = plans[cycle]
            result = run_cycle(args, work, sim, mes, station, debug, boxes, serials, cycle, plan, chunks, sw, sh,
                               mes_seen)
            mes_seen = result["mes_seen"]
            for k in total:
                total[k] += result.get(k, 0)
            now_counts = counts(args)
            if warm_counts is None:
                warm_counts = now_counts
            sr.log(result["line"] + ("; station handles %d threads %d" % now_counts if now_counts else ""))
            for d in result["details"]:
                sr.log("    " + d)
    finally:
        boxes.stop = True
    time.sleep(3)
    end_counts = counts(args)
    crashed = not station.alive()
    status = None if crashed else station.close()
    # The first cycle's first MES requests open a few handles once (the
    # internet session's), kept for the process's life: growth counts from
    # the end of the first cycle.
    growth = (end_counts[0] - warm_counts[0], end_counts[1] - warm_counts[1]) \
        if warm_counts and end_counts else None
    sr.log("")
    sr.log("soak totals (seed %d, %d cycles): %d phones, %d with a fault; wrong outcomes %d; byte-for-byte %d ok, "
           "%d bad; MES mismatches %d; hangs %d; stale FAILs %d; unexpected boxes %d; crashes %d"
           % (args.seed, len(cycles), total["phones"], total["faults"], total["wrong"], total["bytes"],
              total["bytes_bad"], total["mes_bad"], total["hangs"], total["stale"], total["boxes_bad"],
              1 if crashed else 0))
    sr.log("station handles %s at start, %s after the first cycle, %s at the end; threads %s, %s, %s; "
           "growth since the first cycle: %s handles, %s threads; exit code %s"
           % (start_counts and start_counts[0], warm_counts and warm_counts[0], end_counts and end_counts[0],
              start_counts and start_counts[1], warm_counts and warm_counts[1], end_counts and end_counts[1],
              growth and growth[0], growth and growth[1], status))
    bad = (total["wrong"] or total["bytes_bad"] or total["mes_bad"] or total["hangs"] or total["stale"]
           or total["boxes_bad"] or crashed or status != 0 or growth is None or growth[0] > 0 or growth[1] > 0)
    sr.log("SOAK %s" % ("FAILED" if bad else "PASSED"))
    return 1 if bad else 0


def run_cycle(args, work, sim, mes, station, debug, boxes, serials, cycle, plan, chunks, sw, sh, mes_seen):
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
    busy = None
    while True:
        if busy is None and time.time() - t0 > 4:
            busy = counts(args)
        for line in debug.lines():
            m = sr.NEW_PORT.search(line)
            if m:
                slot_of[sr.serial_of(m.group(2))] = int(m.group(4))
        if station.proc.poll() is not None:
            raise sr.Failure("the station ended in cycle %d (status %s)" % (cycle, station.proc.returncode))
        pic = sr.shoot(work, "soak")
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
                log_lines = sim.command("log %s" % s)
                if any(l.startswith("cmd download:") for l in log_lines):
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
    reqs_all = mes.requests()
    reqs = reqs_all[mes_seen:]
    result = {"phones": len(serials), "faults": 0, "wrong": 0, "bytes": 0, "bytes_bad": 0, "mes_bad": 0,
              "hangs": len(set(hangs)), "stale": len(set(stale)), "boxes_bad": 0, "details": [],
              "mes_seen": len(reqs_all)}
    want_boxes = sorted(BOXES[k] for k, _ in plan if k in BOXES)
    got_boxes = sorted(boxes.take())
    faults = []
    for i, s in enumerate(serials):
        kind = plan[i][0]
        want, want_mes = EXPECTED[kind]
        if kind != "none":
            result["faults"] += 1
            faults.append("%s %s" % (s, kind))
        got = outcome.get(s, "HANG")
        kinds = [k for k, imei in reqs if imei == "QN" + imei_of(cycle, i)]
        if got != want:
            result["wrong"] += 1
            result["details"].append("%s (%s): outcome %s, wanted %s" % (s, kind, got, want))
        if kinds != want_mes:
            result["mes_bad"] += 1
            result["details"].append("%s (%s): MES %s, wanted %s" % (s, kind, kinds, want_mes))
        if got == "SUCCESS" or kind == "refuse-complete":
            path = os.path.join(work, "store", s + ".bin")
            if os.path.exists(path) and filecmp.cmp(path, station.image, shallow=False):
                result["bytes"] += 1
            else:
                result["bytes_bad"] += 1
                result["details"].append("%s (%s): does not hold the image byte for byte" % (s, kind))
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
    ok = not (result["wrong"] or result["mes_bad"] or result["bytes_bad"] or result["hangs"] or result["stale"]
              or result["boxes_bad"])
    result["line"] = ("cycle %3d: %s; outcomes %d/%d as called for, byte-for-byte %d/%d, MES %d/%d, hangs %d, "
                      "%.1f s  %s" % (cycle, ", ".join(faults) or "no faults",
                                      len(serials) - result["wrong"], len(serials), result["bytes"],
                                      result["bytes"] + result["bytes_bad"], len(serials) - result["mes_bad"],
                                      len(serials), result["hangs"], time.time() - t0, "ok" if ok else "WRONG"))
    if busy:
        result["line"] += "; while flashing handles %d threads %d" % busy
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
    args = ap.parse_args()
    args.native, args.win64, args.out = (os.path.abspath(p) for p in (args.native, args.win64, args.out))
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="soak-")
    procs = sr.Processes()
    code = 1
    try:
        code = run_soak(args, work, procs)
    except sr.Failure as e:
        sr.log("SOAK FAILED: %s" % e)
    finally:
        procs.stop_all()
        for name in ("station-debug.log", "messim.log", "phonesim.log", "soak.png"):
            p = os.path.join(work, name)
            if os.path.exists(p):
                shutil.copy(p, os.path.join(args.out, name))
        shutil.rmtree(work, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
