#!/usr/bin/env python3
"""Window tests of the real station under Wine, on the run driver of
tools/stationrun (its simulators, packing and station control):

    station_window_cases.py close|mescut --native BUILD --win64 BUILD --out DIR [options]

close:  16 phones flashing, the window is closed as the operator would: the
        program ends with 0, "%TEMP%\\AdbWinApi.dll" is gone, no worker is
        left running, and no phone that does not hold the whole image was
        reported COMPLETE to the MES.
mescut: one phone per cut MES reply (body short of its Content-Length,
        headers cut, reset after the status line, for START and for
        COMPLETE): each box says what was cut, the phone's cell ends red and
        no COMPLETE is taken. (A chunked reply without its last chunk is
        missing: WinINet gives no sign of that cut.)
"""
import argparse
import filecmp
import os
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tools", "stationrun"))
import stationrun as sr  # noqa: E402


def close_while_flashing(args, work, procs):
    store = os.path.join(work, "store")
    os.makedirs(store)
    sim = sr.PhoneSim(procs, os.path.join(args.native, "tools/phonesim/phonesim"), work, args.phones, store)
    serials = sorted(sim.phones())
    # Each phone answers "flash:raw" after a pause, as a boot loader writing
    # its storage does. Without any pause, 16 phones sending their progress
    # keep Wine's window thread on sent messages alone, and the posted
    # WM_CLOSE waits until the downloads are over.
    for s in serials:
        sim.command("fault %s stall %d flash:raw" % (s, args.stall))
    mes = sr.MesSim(procs, work, "default date 2026-12-21 08:00:00\n")
    station = sr.Station(args, procs, work, sim, mes.port)
    chunks = sr.count_chunks(station.image)
    problems = []

    def all_downloading():
        _, progress = sr.read_debug(station.debug)
        return len([s for s, steps in progress.items() if steps and steps[-1] >= 1]) >= len(serials)

    sr.wait_until("every phone downloading", args.timeout, all_downloading, station, step=0.2)
    library = sr.running_library(station, problems)
    flashed = [s for s, p in sim.phones().items() if int(p.get("flashes", 0)) >= chunks]
    t0 = time.time()
    status = station.close()
    seconds = time.time() - t0
    sr.log("closed with %d phones downloading (%d already flashed whole): exit code %d after %.1f s"
           % (len(serials), len(flashed), status, seconds))
    if flashed:
        problems.append("%d phones had finished before the close: the image is too small" % len(flashed))
    if status != 0:
        problems.append("exit code %d" % status)
    if library and os.path.exists(library):
        problems.append("%s left after the window closed" % library)
    elif library:
        sr.log("%s deleted at teardown" % library)
    debug = open(station.debug, errors="replace").read()
    if "Workers still running" in debug:
        problems.append("a worker was still running after the stop")
    completed = set(i for k, i in mes.requests() if k == "COMPLETE")
    imeis = {s: p.get("imei", "") for s, p in sim.phones().items()}
    whole = []
    for s in serials:
        stored = os.path.join(store, s + ".bin")
        if os.path.exists(stored) and filecmp.cmp(stored, station.image, shallow=False):
            whole.append(s)
        if "QN" + imeis[s] in completed and s not in whole:
            problems.append("%s reported COMPLETE without the whole image" % s)
    sr.log("MES: %d START, %d COMPLETE; %d phones hold the whole image"
           % (len([1 for k, _ in mes.requests() if k == "START"]), len(completed), len(whole)))
    if problems:
        raise sr.Failure("; ".join(problems))
    sr.log("OK")
    return 0


# IMEI -> (MES rule, part of the box text); START cuts first, then COMPLETE.
CUTS = [
    ("865000000000301", "imei:865000000000301/START cut body", "the reply ended after 42 of its 442 body bytes"),
    ("865000000000302", "imei:865000000000302/START cut head", "the reply ended inside its headers"),
    ("865000000000303", "imei:865000000000303/START cut reset", ""),
    ("865000000000304", "imei:865000000000304/COMPLETE cut body", "the reply ended after 42 of its 442 body bytes"),
    ("865000000000305", "imei:865000000000305/COMPLETE cut head", "the reply ended inside its headers"),
    ("865000000000306", "imei:865000000000306/COMPLETE cut reset", ""),
]


def mes_cut_replies(args, work, procs):
    store = os.path.join(work, "store")
    os.makedirs(store)
    sim = sr.PhoneSim(procs, os.path.join(args.native, "tools/phonesim/phonesim"), work, 0, store)
    script = "default date 2026-12-21 08:00:00\n" + "".join(rule + "\n" for _, rule, _ in CUTS)
    mes = sr.MesSim(procs, work, script)
    station = sr.Station(args, procs, work, sim, mes.port)
    sw, sh = sr.screen_size()
    problems = []
    sr.wait_until("the station window", 60, lambda: sr.ctl(args, "field")[0] == 0, station)
    library = sr.running_library(station, problems)
    for k, (imei, rule, says) in enumerate(CUTS):
        serial = "CUT%d" % (k + 1)
        sim.command("add %s imei=%s" % (serial, imei))
        code, text = sr.ctl(args, "box", str(args.timeout))
        text = text.replace("\r\n", "\n")
        slot = [s for s, name, _ in sr.read_debug(station.debug)[0] if sr.serial_of(name) == serial][-1]

        def red():
            colours = sr.shoot(work, "check").cell_colours(sw, sh)
            return colours is not None and colours[slot] == sr.RED

        sr.wait_until("%s's cell red" % serial, 30, red, station, step=0.5)
        kinds = [kd for kd, i in mes.requests() if i == "QN" + imei]
        want = ["START", "COMPLETE"] if "/COMPLETE" in rule else ["START"]
        ok = code == 0 and bool(text) and says in text and "Internet error" not in text and kinds == want
        sr.log("%-6s %-22s box %r, cell red, MES %s  %s" % (serial, rule.split(None, 1)[1], text, kinds,
                                                            "ok" if ok else "WRONG"))
        if not ok:
            problems.append("%s (%s)" % (serial, rule))
        sim.command("remove %s" % serial)
        sr.wait_until("%s's cell empty" % serial, 30,
                      lambda: sr.shoot(work, "check").cell_colours(sw, sh)[slot] == sr.WHITE, station, step=0.5)
    sr.close_station(station, library, problems)
    if problems:
        raise sr.Failure("cut replies taken wrongly: " + ", ".join(problems))
    sr.log("OK")
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["close", "mescut"])
    ap.add_argument("--native", required=True)
    ap.add_argument("--win64", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--phones", type=int, default=16)
    ap.add_argument("--image", default="32M")
    ap.add_argument("--chunk", default="1M")
    ap.add_argument("--project", default="Quarnet-Test")
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--stall", type=int, default=300, help="ms each phone takes to answer flash:raw (close)")
    args = ap.parse_args()
    args.native, args.win64, args.out = (os.path.abspath(p) for p in (args.native, args.win64, args.out))
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="stationcase-")
    procs = sr.Processes()
    code = 1
    try:
        code = (close_while_flashing if args.mode == "close" else mes_cut_replies)(args, work, procs)
    except sr.Failure as e:
        sr.log("FAILED: %s" % e)
        code = 1
    finally:
        procs.stop_all()
        sr.keep_logs(work, args.out)
    return code


if __name__ == "__main__":
    sys.exit(main())
