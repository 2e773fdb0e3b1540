#!/usr/bin/python3
"""tools/counter-report against a bare loop that only finds the counter lines
and counts them by the day in their stamp, on the generated access log of a
busy update server (240,000 lines, 32 MB).

    bench/counter_report_bench.py [--runs N] [--lines N] [--report PATH]

Both run as whole commands, interleaved, each round in the other order; it
prints the medians with their spread and the report's speed relative to the
bare loop (goal: at least 0.5).
"""
import argparse
import calendar
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPORT = os.path.join(REPO, "tools", "counter-report")
PYTHON = "/usr/bin/python3"

# What a user would write first: one pass, a substring test, the stamp's day.
BARE = r'''
import sys
days = {}
with open(sys.argv[1], "rb") as log:
    for line in log:
        if b"/count/insert.php?pid=codec&kind=4 " in line:
            start = line.find(b"[") + 1
            day = line[start:start + 11]
            days[day] = days.get(day, 0) + 1
for day, n in days.items():
    print(day.decode(), n)
'''

HOST = "http://update.zelmocodec.example:80"
COUNTER = "/count/insert.php?pid=codec&kind=4"
MANIFEST = "/zelmo_codec/update/standard/upgrade.php"
BROWSER = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36"
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def generate(path, lines, sequence=20):
    """A log over three days: the notifier's counter and manifest requests,
    some through proxies, browsers and robots, a few cut lines. Returns the
    number of counter requests in it."""
    rnd = random.Random(sequence)
    start = calendar.timegm((2026, 12, 13, 0, 0, 0))
    step = 3 * 86400 / lines
    counters = 0
    with open(path, "w", encoding="latin-1", newline="") as log:
        for i in range(lines):
            t = time.gmtime(start + int(i * step))
            stamp = "%02d/%s/%d:%02d:%02d:%02d +0000" % (
                t.tm_mday, MONTHS[t.tm_mon - 1], t.tm_year, t.tm_hour, t.tm_min, t.tm_sec)
            addr = "%d.%d.%d.%d" % (rnd.randint(1, 223), rnd.randint(0, 255), rnd.randint(0, 255), rnd.randint(1, 254))
            roll = rnd.random()
            agent = "ZelmoRezuvIrad"
            size = 3
            if roll < 0.42:
                request, counters = "GET %s HTTP/1.1" % COUNTER, counters + 1
            elif roll < 0.48:
                request, counters = "GET %s%s HTTP/1.1" % (HOST, COUNTER), counters + 1
            elif roll < 0.94:
                request, size = "GET %s HTTP/1.1" % MANIFEST, 1187
            elif roll < 0.95:
                request = "GET /count/insert.php?pid=codec&kind=5 HTTP/1.1"
            elif roll < 0.999:
                request = rnd.choice(["GET / HTTP/1.1", "GET /favicon.ico HTTP/1.1", "GET /robots.txt HTTP/1.1",
                                      "HEAD %s HTTP/1.1" % MANIFEST, "GET /wp-login.php HTTP/1.1"])
                agent, size = BROWSER, rnd.choice([0, 153, 555])
            else:
                log.write('%s - - [%s] "GET / HTTP/1.1" 200\n' % (addr, stamp))  # cut short
                continue
            status = 200 if size != 555 else 404
            log.write('%s - - [%s] "%s" %d %d "-" "%s"\n' % (addr, stamp, request, status, size, agent))
    return counters


def timed(command):
    begin = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=True)
    return time.perf_counter() - begin, done.stdout


def spread(values):
    return "median %.3f s (%.3f-%.3f)" % (statistics.median(values), min(values), max(values))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=9, help="interleaved rounds (default 9)")
    parser.add_argument("--lines", type=int, default=240000, help="log lines (default 240000)")
    parser.add_argument("--report", default=REPORT, help="the counter-report to time (default: this tree's)")
    args = parser.parse_args(argv)

    with tempfile.TemporaryDirectory(prefix="counter-bench-") as folder:
        log = os.path.join(folder, "access.log")
        counters = generate(log, args.lines)
        print("log: %d lines, %.1f MB, %d counter requests" % (args.lines, os.path.getsize(log) / 1e6, counters))
        report_cmd = [PYTHON, args.report, log]
        bare_cmd = [PYTHON, "-c", BARE, log]

        # Both must see the same counters, or the race means nothing.
        _, out = timed(report_cmd)
        total = int(out.splitlines()[-1].split()[-1])
        _, out = timed(bare_cmd)
        bare_total = sum(int(l.split()[-1]) for l in out.splitlines())
        if not total == bare_total == counters:
            print("counts differ: report %d, bare loop %d, generated %d" % (total, bare_total, counters))
            return 1

        report_times, bare_times, ratios = [], [], []
        for run in range(args.runs):
            pair = [("report", report_cmd), ("bare", bare_cmd)]
            if run % 2:
                pair.reverse()
            took = {name: timed(cmd)[0] for name, cmd in pair}
            report_times.append(took["report"])
            bare_times.append(took["bare"])
            ratios.append(took["bare"] / took["report"])

    print("counter-report: %s" % spread(report_times))
    print("bare loop:      %s" % spread(bare_times))
    print("speed against the bare loop: %.2fx (per round %.2f-%.2f), goal at least 0.50x"
          % (statistics.median(bare_times) / statistics.median(report_times), min(ratios), max(ratios)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
