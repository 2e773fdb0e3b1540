#!/usr/bin/python3
"""What a logon costs: the notifier against bare programs of our own, under
Wine, each figure a ratio against its baseline measured in the same run.

    bench/logon_cost.py [--runs 25] [--cpu-runs 3] [--http-runs 25]
                        [--only quiet,window,cpu,size,http] [--first-run]
                        [--sign-manifest KEY.pem] [--program NAME=EXE [WORD...]]
                        [--size NAME=EXE] [--against NAME] [--json FILE]

Needs the windows preset built (the notifier, bench/bare_notifier.exe,
bench/http_throughput.exe and the test helpers); windows-x86 adds the sizes
of the 32-bit build. Rounds are interleaved: each round runs every program
once, the order turning each round, so load that comes and goes on a shared
machine falls on all of them alike. Reported: the median of each program,
and the median of the per-round ratios with their spread (25th to 75th
percentile).

Figures:
  quiet   wall time from start to exit, a version already answered (one GET, no
          window), and the CPU time the process used
  window  start to the window mapped on the X server (one GET, then the window),
          and the CPU time of the whole run, the window's close included
  memory  peak resident memory (VmHWM) of the shown window's process
  cpu     CPU ticks while the shown window waits 10 s
  size    the exe files, x64 and x86
  http    HttpGetText on 1, 2 and 4 MiB bodies against a bare read loop

--first-run plants a past "today" before every run: the notifier then also
sends the day's counter request, as at the first logon of a day.

--sign-manifest KEY.pem signs every manifest offered (quiet and window) with
that P-256 private key, the signature comment after the root as a publisher
writes it: a build with the key's public half verifies it, a build without
keys reads it as usual. Before timing, every ZelmoRezuvIradNotifier.exe given
must show the signed window manifest, so a build with another key stops the
run instead of passing for a quiet one.

--size NAME=EXE adds that exe to the size table, x64 or x86 as its PE header
says; --program adds no size.

--against NAME adds a table of the quiet, window and memory figures as ratios
to that program, round by round (e.g. a build with keys against the notifier).
The table against floor is always there: bench/bare_notifier.exe doing what
every run of the notifier must do (the common controls, the template, one
GET, the window's contents: nine bitmaps, two fonts, three radio buttons).
"""
import argparse
import atexit
import base64
import json
import os
import statistics
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from harness import paths  # noqa: E402
from harness.http_server import UpdateServer  # noqa: E402
from harness.registry import Registry  # noqa: E402
from harness.screen import MapWatch  # noqa: E402
from harness.wine import keep_warm, new_prefix, shutdown  # noqa: E402
from notifier import COUNTER_PATH, KEY, MANIFEST_PATH, TITLE, manifest  # noqa: E402

WINE64 = "/usr/lib/wine/wine64"
# What scripts/wine-run sets for every program it starts.
WINE_ENV = {"WINEDEBUG": "-all", "WINEARCH": "win64",
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"}
WM_CLOSE = 0x10
WIDTH = 430
# Three sites: the notifier's window is 430 x 274, as the bare one is.
SITES = ((b"Mirror one", b"http://a.example/"), (b"Mirror two", b"http://b.example/"),
         (b"Mirror three", b"http://c.example/"))
ANSWERED = 1000
MiB = 1024 * 1024


def sign(body, key):
    """The body and its signature comment, as tools/manifest-sign writes it:
    openssl's DER signature over every byte before the comment."""
    out = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key], input=body, capture_output=True)
    if out.returncode != 0:
        raise RuntimeError("openssl cannot sign with %s: %s" % (key, out.stderr.decode(errors="replace").strip()))
    return body + b"<!-- signature: ecdsa-p256-sha256 " + base64.b64encode(out.stdout) + b" -->\n"


def plant_settings(registry, **values):
    """The notifier's settings, where the program under test reads them. The
    one place that names the key and, through Registry, its registry view."""
    for name, text in values.items():
        registry.set_text(KEY, name, text)


def proc_status_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime, the 14th and 15th fields.
    return int(fields[11]) + int(fields[12])


class Bench:
    def __init__(self, programs, first_run=False, signing_key=None):
        self.programs = programs
        self.first_run = first_run
        self.signing_key = signing_key
        out = subprocess.run(paths.wine_run("--display"), capture_output=True, timeout=60, check=True)
        self.display = out.stdout.decode().strip()
        self.wine = new_prefix(self.display)
        self.server = UpdateServer()
        self.wine.proxy = self.server.proxy
        self.registry = Registry(self.wine)
        self.watcher = MapWatch(self.display)
        self.env = self.wine.env(dict(WINE_ENV, WINEPREFIX=self.wine.path))
        self.offer(window=False)
        # "today" lies ahead: no counter request, so every run makes one GET
        # (unless first_run plants a past one before each run).
        plant_settings(self.registry, today="99991231", version=str(ANSWERED))
        self.check_settings_are_seen()
        if signing_key:
            self.check_signed_offer_is_shown()

    def close(self):
        self.watcher.close()
        self.server.close()
        self.wine.close()

    def offer(self, window):
        """The manifest: the answered version (quiet), or one newer (window);
        signed when a signing key was given."""
        body = manifest(version=ANSWERED + (1 if window else 0), sites=SITES)
        self.server.answer(MANIFEST_PATH, sign(body, self.signing_key) if self.signing_key else body)

    def start(self, name, extra=(), env=None, stderr=subprocess.DEVNULL):
        exe, words = self.programs[name]
        if self.first_run:
            plant_settings(self.registry, today="20000101")
        self.watcher.drain()
        started = time.perf_counter()
        proc = subprocess.Popen([WINE64, self.wine.windows_path(exe), *words, *extra], env=env or self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                                start_new_session=True)
        return proc, started

    def quiet_words(self, name):
        """What a program needs to be told to end without a window: the bare
        programs cannot read the manifest."""
        return ["quiet"] if os.path.basename(self.programs[name][0]) == "bare_notifier.exe" else []

    @staticmethod
    def reap(proc, timeout):
        """Waits for the process's end; its exit code and the CPU seconds it
        used (Wine runs the Windows program in the very process started)."""
        deadline = time.perf_counter() + timeout
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                proc.returncode = os.waitstatus_to_exitcode(status)
                return proc.returncode, usage.ru_utime + usage.ru_stime
            if time.perf_counter() > deadline:
                proc.kill()
                raise TimeoutError("%s did not end" % proc.args[1])
            time.sleep(0.002)

    def quiet(self, name):
        """Seconds from start to exit when no window is due, and CPU seconds."""
        proc, started = self.start(name, self.quiet_words(name))
        code, cpu = self.reap(proc, 120)
        took = time.perf_counter() - started
        if code != 0:
            raise RuntimeError("%s ended with %s" % (name, code))
        if self.watcher.wait_for(WIDTH, time.perf_counter() + 0.05) is not None:
            raise RuntimeError("%s showed a window on a quiet run" % name)
        return took, cpu

    def shown(self, name, hold=0.5, during=None):
        """Seconds from start to the window mapped, the process's peak memory
        in KiB once its face had time to paint, what during() measured then,
        and the CPU seconds of the whole run."""
        proc, started = self.start(name)
        try:
            mapped = self.watcher.wait_for(WIDTH, started + 120)
            if mapped is None:
                raise RuntimeError("%s never showed its window" % name)
            time.sleep(hold)
            peak = proc_status_kib(proc.pid, "VmHWM")
            extra = during(proc.pid) if during else None
            self.wine.run(paths.exe("sendmsg"), TITLE, "0", str(WM_CLOSE), "0", "0", "--post")
            code, cpu = self.reap(proc, 60)
        finally:
            if proc.returncode is None:
                proc.kill()
                proc.wait()
        if code != 0:
            raise RuntimeError("%s ended with %s" % (name, code))
        return mapped - started, peak, extra, cpu

    def check_settings_are_seen(self):
        """One quiet and one shown run of the notifier: each makes exactly one
        request (two with first_run), or the settings were planted where it
        does not read them."""
        expected = ["/" + MANIFEST_PATH] + (["/" + COUNTER_PATH] if self.first_run else [])
        for window in (False, True):
            self.offer(window)
            before = len(self.server.requests)
            self.shown("notifier") if window else self.quiet("notifier")
            asked = [r.path for r in self.server.requests[before:]]
            if asked != expected:
                raise RuntimeError("the notifier asked for %s: it does not see the planted settings "
                                   "(registry view?)" % asked)

    def check_signed_offer_is_shown(self):
        """Each notifier build given shows the signed window manifest: one that
        ends without a window (a build with another key) would otherwise pass
        for a quiet run."""
        self.offer(window=True)
        for name, (exe, _) in self.programs.items():
            if os.path.basename(exe) != "ZelmoRezuvIradNotifier.exe":
                continue
            proc, started = self.start(name)
            try:
                mapped = None
                while mapped is None and proc.poll() is None and time.perf_counter() < started + 120:
                    mapped = self.watcher.wait_for(WIDTH, time.perf_counter() + 0.1)
                if mapped is None:
                    raise RuntimeError("%s showed no window for the manifest signed with %s" % (name, self.signing_key))
                self.wine.run(paths.exe("sendmsg"), TITLE, "0", str(WM_CLOSE), "0", "0", "--post")
                proc.wait(60)
            finally:
                if proc.returncode is None:
                    proc.kill()
                    proc.wait()

    def rounds(self, runs, figure, measure):
        """{name: [value of each round]}, the order turning every round."""
        names = list(self.programs)
        values = {n: [] for n in names}
        for i in range(runs):
            order = names[i % len(names):] + names[:i % len(names)]
            for name in order:
                values[name].append(measure(name))
            print("  %s round %d/%d" % (figure, i + 1, runs), file=sys.stderr, end="\r")
        print(file=sys.stderr)
        return values


def given_program(given):
    """NAME=EXE [WORD...] of --program: (NAME, (EXE, [WORD...]))."""
    name, _, command = given.partition("=")
    exe, *words = command.split()
    return name, (os.path.abspath(exe), words)


def quantiles(values):
    values = sorted(values)
    q = statistics.quantiles(values, n=4, method="inclusive") if len(values) > 1 else [values[0]] * 3
    return q[0], statistics.median(values), q[2]


def ratio_row(figure, unit, values, scale=1.0, base="bare"):
    """Rows of each program's median and its per-round ratio to the base;
    a base other than bare is named in the row."""
    rows = []
    for name, mine in values.items():
        if name == base:
            continue
        ratios = [a / b for a, b in zip(mine, values[base]) if b]
        low, mid, high = quantiles(ratios)
        rows.append({"figure": figure, "program": name, "unit": unit, "runs": len(mine),
                     "median": statistics.median(mine) * scale, "base": statistics.median(values[base]) * scale,
                     "ratio": mid, "spread": [low, high], **({"against": base} if base != "bare" else {})})
    return rows


def pe_sizes(path):
    """File size and the size of its resources (the .rsrc section)."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional
    resources = 0
    for i in range(sections):
        name, _, _, raw = struct.unpack_from("<8sIII", data, table + 40 * i)
        if name.rstrip(b"\0") == b".rsrc":
            resources = raw
    return len(data), resources


def pe_arch(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    machine = struct.unpack_from("<H", data, struct.unpack_from("<I", data, 0x3C)[0] + 4)[0]
    return {0x8664: "x64", 0x14C: "x86"}.get(machine, hex(machine))


def size_rows(extra=()):
    """The builds' notifier and bare program, then each (name, exe) given."""
    found = []
    for arch, build in (("x64", paths.BUILD), ("x86", os.path.join(REPO, "build-x86"))):
        for name, exe in (("notifier", "ZelmoRezuvIradNotifier.exe"), ("bare", "bare_notifier.exe")):
            path = os.path.join(build, "bin", exe)
            if os.path.exists(path):
                found.append((arch, name, path))
    found += [(pe_arch(path), name, path) for name, path in extra]
    rows = []
    for arch, name, path in found:
        total, resources = pe_sizes(path)
        rows.append({"figure": "size", "arch": arch, "program": name, "bytes": total, "resources": resources})
    return rows


def http_rows(bench, runs):
    sizes = (1 * MiB, 2 * MiB, 4 * MiB)
    args = []
    for size in sizes:
        path = "bench/%d" % size
        # No zero byte, no pattern that lines up with a read.
        bench.server.answer(path, (b"0123456789abcdefghijklmnopqrstuvwxyz!" * (size // 37 + 1))[:size])
        args += [path, str(size)]
    # Any host: the request goes to the proxy.
    out = bench.wine.run(paths.exe("http_throughput"), "bench.zelmocodec.example", str(runs), *args,
                         timeout=60 + runs * 30)
    lines = [json.loads(line) for line in out.stdout.decode().splitlines() if line.startswith("{")]
    if out.returncode != 0:
        raise RuntimeError("a fetch came back short: %s" % [l for l in lines if l["bytes"] != l["size"]][:3])
    rows = []
    for size in sizes:
        per = {reader: [l["seconds"] for l in lines if l["size"] == size and l["reader"] == reader]
               for reader in ("bare", "paired", "fresh", "ours")}
        reads = {reader: statistics.median(l["reads"] for l in lines if l["size"] == size and l["reader"] == reader)
                 for reader in ("bare", "paired")}
        row = {"figure": "http", "size": size, "runs": len(per["ours"]), "reads": reads,
               "mib_s": {r: size / MiB / statistics.median(t) for r, t in per.items()}}
        # Throughput ratios, round by round: the other's time over the reader's.
        for reader, base in (("ours", "bare"), ("paired", "bare"), ("fresh", "paired"), ("ours", "fresh")):
            low, mid, high = quantiles([b / o for b, o in zip(per[base], per[reader])])
            row["%s/%s" % (reader, base)] = {"ratio": mid, "spread": [low, high]}
        rows.append(row)
    return rows


def machine():
    model = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    wine = subprocess.run([WINE64, "--version"], capture_output=True, text=True).stdout.strip()
    return "%s, %d cores, %s, load %.1f at the start" % (model, os.cpu_count(), wine, os.getloadavg()[0])


def spread(r):
    return "%.2f-%.2f" % tuple(r["spread"])


def print_ratios(rows):
    for r in rows:
        if r["figure"] in ("quiet", "window", "quiet CPU", "window CPU"):
            print("| %s | %s | %.0f ms | %.0f ms | %.3fx | %s | %d |" % (
                r["figure"], r["program"], r["median"], r["base"], r["ratio"], spread(r), r["runs"]))
        elif r["figure"] == "memory":
            print("| peak memory | %s | %.1f MB | %.1f MB | %.3fx | %s | %d |" % (
                r["program"], r["median"], r["base"], r["ratio"], spread(r), r["runs"]))
        elif r["figure"] == "cpu":
            print("| CPU in 10 s shown | %s | %d ticks | %d ticks | | | %d |" % (
                r["program"], r["median"], r["base"], r["runs"]))


def print_report(rows):
    print("| figure | program | median | bare | ratio | spread (p25-p75) | runs |")
    print("|---|---|---|---|---|---|---|")
    print_ratios([r for r in rows if "against" not in r])
    for base in dict.fromkeys(r["against"] for r in rows if "against" in r):
        print()
        print("| figure | program | median | %s | ratio | spread (p25-p75) | runs |" % base)
        print("|---|---|---|---|---|---|---|")
        print_ratios([r for r in rows if r.get("against") == base])
    sizes = [r for r in rows if r["figure"] == "size"]
    if sizes:
        print()
        print("| exe | program | size | of it resources | the rest |")
        print("|---|---|---|---|---|")
        for r in sizes:
            print("| %s | %s | %d KB | %d KB | %d KB |" % (r["arch"], r["program"], r["bytes"] // 1024,
                                                      r["resources"] // 1024, (r["bytes"] - r["resources"]) // 1024))
    https = [r for r in rows if r["figure"] == "http"]
    if https:
        print()
        print("| body | HttpGetText | bare | paired | fresh | HttpGetText / bare | paired / bare "
              "| fresh / paired | HttpGetText / fresh | reads bare, paired | runs |")
        print("|---|---|---|---|---|---|---|---|---|---|---|")
        for r in https:
            cells = ["%.2fx (%s)" % (r[k]["ratio"], spread(r[k]))
                     for k in ("ours/bare", "paired/bare", "fresh/paired", "ours/fresh")]
            print("| %d MiB | %.1f MiB/s | %.1f MiB/s | %.1f MiB/s | %.1f MiB/s | %s | %s | %s | %s | %d, %d | %d |" % (
                r["size"] // MiB, r["mib_s"]["ours"], r["mib_s"]["bare"], r["mib_s"]["paired"], r["mib_s"]["fresh"],
                *cells, r["reads"]["bare"], r["reads"]["paired"], r["runs"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=25, help="interleaved rounds of the timed figures")
    parser.add_argument("--cpu-runs", type=int, default=3, help="rounds of the 10 s CPU figure")
    parser.add_argument("--http-runs", type=int, default=25, help="fetches of each body by each reader")
    parser.add_argument("--only", default="quiet,window,cpu,size,http", help="figures to measure")
    parser.add_argument("--program", action="append", default=[], metavar="NAME=EXE [WORD...]",
                        help="one more program measured beside the notifier, e.g. "
                             "'bare+comctl32=build/bin/bare_notifier.exe comctl32'")
    parser.add_argument("--size", action="append", default=[], metavar="NAME=EXE",
                        help="one more exe in the size table, e.g. 'keyed-x86=build-keyed-x86/bin/"
                             "ZelmoRezuvIradNotifier.exe'")
    parser.add_argument("--first-run", action="store_true",
                        help="a past \"today\" before every run: the notifier sends the counter request too")
    parser.add_argument("--sign-manifest", metavar="KEY.pem",
                        help="sign every manifest offered with this P-256 private key, for builds with its "
                             "public half")
    parser.add_argument("--against", action="append", default=[], metavar="NAME",
                        help="also the quiet, window and memory figures as per-round ratios to this program, "
                             "e.g. 'notifier' (floor always)")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    only = set(args.only.split(","))

    # bare+comctl32: the bare program plus InitCommonControlsEx, which
    # start-up must call first: what this platform charges for it. floor:
    # what every run must do, the window's contents built, shown or not.
    programs = {"notifier": (paths.exe("ZelmoRezuvIradNotifier"), []),
                "bare": (paths.exe("bare_notifier"), []),
                "bare+comctl32": (paths.exe("bare_notifier"), ["comctl32"]),
                "floor": (paths.exe("bare_notifier"), ["comctl32", "template", "contents"])}
    programs.update(given_program(given) for given in args.program)
    args.against = list(dict.fromkeys(["floor", *args.against]))
    for base in args.against:
        if base not in programs:
            parser.error("--against %s: no such program" % base)
    sizes = []
    for given in args.size:
        name, _, exe = given.partition("=")
        if not os.path.exists(exe):
            parser.error("--size %s: no such file" % given)
        sizes.append((name, os.path.abspath(exe)))
    key = os.path.abspath(args.sign_manifest) if args.sign_manifest else None
    if key:
        # A key openssl cannot sign with fails here, before any Wine starts.
        try:
            sign(b"<ORDER/>", key)
        except RuntimeError as e:
            parser.error(str(e).splitlines()[0])

    # The Xvfb and the wineserver stay up from one run to the next, and end
    # with the benchmark unless its caller keeps them.
    if keep_warm():
        atexit.register(shutdown)
    where = machine()
    print("machine: %s" % where, file=sys.stderr)
    if key:
        print("manifests signed with %s" % key, file=sys.stderr)
    rows = []

    def ratio_rows(figure, unit, values, scale=1.0):
        return [r for base in ["bare", *args.against] for r in ratio_row(figure, unit, values, scale, base)]
    if only & {"quiet", "window", "cpu", "http"}:
        bench = Bench(programs, first_run=args.first_run, signing_key=key)
        try:
            if "quiet" in only:
                bench.offer(window=False)
                cpu = {}

                def quiet(name):
                    took, used = bench.quiet(name)
                    cpu.setdefault(name, []).append(used)
                    return took
                values = bench.rounds(args.runs, "quiet", quiet)
                rows += ratio_rows("quiet", "ms", values, scale=1000)
                rows += ratio_rows("quiet CPU", "ms", cpu, scale=1000)
            if "window" in only:
                bench.offer(window=True)
                memory, cpu = {}, {}

                def shown(name):
                    took, peak, _, used = bench.shown(name)
                    memory.setdefault(name, []).append(peak)
                    cpu.setdefault(name, []).append(used)
                    return took
                values = bench.rounds(args.runs, "window", shown)
                rows += ratio_rows("window", "ms", values, scale=1000)
                rows += ratio_rows("window CPU", "ms", cpu, scale=1000)
                rows += ratio_rows("memory", "MB", memory, scale=1024 / 1e6)
            if "cpu" in only:
                bench.offer(window=True)

                def waiting(pid):
                    before = cpu_ticks(pid)
                    time.sleep(10)
                    return cpu_ticks(pid) - before
                values = bench.rounds(args.cpu_runs, "cpu", lambda name: bench.shown(name, hold=1.0,
                                                                                     during=waiting)[2])
                for name, ticks in values.items():
                    rows.append({"figure": "cpu", "program": name, "runs": len(ticks),
                                 "median": statistics.median(ticks), "base": statistics.median(values["bare"]),
                                 "all": ticks})
                rows = [r for r in rows if not (r["figure"] == "cpu" and r["program"] == "bare")]
            if "http" in only:
                rows += http_rows(bench, args.http_runs)
        finally:
            bench.close()
    if "size" in only:
        rows += size_rows(sizes)
    print_report(rows)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(dict({"machine": where, "rows": rows}, **({"signed_with": key} if key else {})), f, indent=1)


if __name__ == "__main__":
    main()
