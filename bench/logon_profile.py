#!/usr/bin/python3
"""Where a logon's time goes: a timeline of the notifier's run beside the
floor's, from Wine's own traces.

    bench/logon_profile.py [--runs 7] [--window] [--x86] [--mark CALL]...
                           [--channels +relay,+loaddll] [--only NAME,...]
                           [--program NAME=EXE [WORD...]] [--keep DIR]

Runs each program in the logon benchmark's set-up (a prefix of its own, the
manifest from a loopback server acting as the proxy, a version already
answered, or with --window one newer) with WINEDEBUG=+timestamp and the
channels given: by default relay, limited to the calls that mark the phases
of a run (MARKS and each --mark), and loaddll. Prints, for each mark, the
median time from the process's start to the mark's first call (and, with
--window, to the window's map on the X server), and when each DLL was loaded.
Relay costs time at each call it traces, so those figures are a timeline, not
the cost of a clean run: compare programs, not these figures with
logon_cost.py's.

A test build may mark its own phases with OutputDebugStringA("name"): with
--channels +debugstr nothing else is traced, and each shows as @name.

--x86 runs the 32-bit builds (build-x86/bin); by default the x64 ones.
"""
import argparse
import atexit
import os
import re
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from logon_cost import REPO, WM_CLOSE, WIDTH, Bench, given_program  # noqa: E402
from harness import paths  # noqa: E402
from harness.wine import keep_warm, shutdown  # noqa: E402
from notifier import TITLE  # noqa: E402

# The calls that mark a run's phases, in the order a run makes them.
MARKS = ["InitCommonControlsEx", "CreateMutexA", "CoInitializeEx", "CreateDialogIndirectParamA", "DialogBoxParamA",
         "InternetOpenA", "HttpSendRequestA", "RegCreateKeyExA", "LoadBitmapA", "CreateFontA",
         "CreateWindowExA", "ShowWindow", "BitBlt", "DrawTextA", "ExitProcess"]
LINE = re.compile(r"^(\d+\.\d+):[0-9a-f]+:(?:Call ([\w.]+)\(|trace:loaddll:\S+ Loaded L\"([^\"]+)\""
                  r"|(?:trace|warn):debugstr:\S+ \"([^\"]*)\")")


def timeline(trace, started):
    """{mark: ms since started}, {dll: ms}, and the last line's ms; started is
    the start in Wine's clock (CLOCK_MONOTONIC_RAW, in ms)."""
    marks, dlls, last = {}, {}, 0.0
    for line in trace.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        last = float(m.group(1)) * 1000 - started
        if m.group(2):
            name = m.group(2).rsplit(".", 1)[-1]
            if name in MARKS:
                marks.setdefault(name, last)
        elif m.group(4) is not None:
            marks.setdefault("@" + m.group(4).replace("\\n", ""), last)
        else:
            dlls.setdefault(m.group(3).rsplit("\\", 1)[-1].lower(), last)
    return marks, dlls, last


def run_traced(bench, name, window, trace_file):
    env = dict(bench.env, WINEDEBUG="+timestamp," + bench.channels)
    with open(trace_file, "wb") as err:
        # Wine stamps its traces with CLOCK_MONOTONIC_RAW; the X server's map
        # is timed with perf_counter.
        raw = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
        proc, started = bench.start(name, [] if window else bench.quiet_words(name), env=env, stderr=err)
        mapped = None
        if window:
            mapped = bench.watcher.wait_for(WIDTH, time.perf_counter() + 120)
            if mapped is None:
                proc.kill()
                raise RuntimeError("%s never showed its window" % name)
            time.sleep(1)
            bench.wine.run(paths.exe("sendmsg"), TITLE, "0", str(WM_CLOSE), "0", "0", "--post")
        proc.wait(120)
    with open(trace_file, encoding="latin-1") as f:
        marks, dlls, last = timeline(f.read(), raw * 1000)
    if mapped is not None:
        marks["window mapped"] = (mapped - started) * 1000
    return marks, dlls, last


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--window", action="store_true", help="a newer version on offer: the window shows")
    parser.add_argument("--x86", action="store_true", help="the 32-bit builds")
    parser.add_argument("--program", action="append", default=[], metavar="NAME=EXE [WORD...]")
    parser.add_argument("--mark", action="append", default=[], metavar="CALL",
                        help="trace this call too (a function's name, e.g. CreateThread)")
    parser.add_argument("--channels", default="+relay,+loaddll",
                        help="Wine's debug channels; +debugstr alone shows only a test build's own marks")
    parser.add_argument("--only", help="only these programs, comma-separated")
    parser.add_argument("--keep", help="keep the traces in this folder")
    args = parser.parse_args()
    MARKS.extend(args.mark)

    build = os.path.join(REPO, "build-x86" if args.x86 else "build", "bin")
    programs = {
        "notifier": (os.path.join(build, "ZelmoRezuvIradNotifier.exe"), []),
        "floor": (os.path.join(build, "bare_notifier.exe"), ["comctl32", "template", "contents"]),
    }
    programs.update(given_program(given) for given in args.program)

    names = args.only.split(",") if args.only else list(programs)
    if keep_warm():
        atexit.register(shutdown)
    bench = Bench(programs)
    bench.channels = args.channels
    folder = args.keep or bench.wine.root
    os.makedirs(folder, exist_ok=True)
    try:
        bench.offer(window=args.window)
        bench.registry.set_text(r"HKCU\Software\Wine\Debug", "RelayInclude", ";".join(MARKS))
        found = {n: [] for n in names}
        for i in range(args.runs):
            for name in names:
                found[name].append(run_traced(bench, name, args.window,
                                              os.path.join(folder, "%s-%d.trace" % (name, i))))
            print("  round %d/%d" % (i + 1, args.runs), file=sys.stderr, end="\r")
        print(file=sys.stderr)
    finally:
        bench.close()

    own = [m for m in dict.fromkeys(k for runs in found.values() for marks, _, _ in runs for k in marks)
           if m.startswith("@")]
    print("| mark | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for mark in MARKS + own + ["window mapped", "last line"]:
        cells = []
        for name in names:
            times = [(last if mark == "last line" else marks.get(mark)) for marks, _, last in found[name]]
            times = [t for t in times if t is not None]
            cells.append("%.1f ms" % statistics.median(times) if times else "")
        if any(cells):
            print("| %s | %s |" % (mark, " | ".join(cells)))
    dlls = dict.fromkeys(dll for name in names for _, loaded, _ in found[name] for dll in loaded)
    if dlls:
        print()
        print("| DLL | " + " | ".join(names) + " |")
        print("|---|" + "---|" * len(names))
    for dll in dlls:
        cells = []
        for name in names:
            times = [loaded[dll] for _, loaded, _ in found[name] if dll in loaded]
            cells.append("%.1f ms" % statistics.median(times) if times else "")
        print("| %s | %s |" % (dll, " | ".join(cells)))


if __name__ == "__main__":
    main()
