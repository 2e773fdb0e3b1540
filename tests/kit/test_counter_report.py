"""tools/counter-report on a small set of nginx logs with known counts:
plain, rotated and gzipped, through a proxy and direct, with lines that are
not counter requests and lines that are not log lines at all; what it
refuses, in a publisher's folder that must stay as it was; what it writes,
and the chart it draws."""
import datetime
import gzip
import os
import random
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import zlib

import pytest
from PIL import Image

from harness import paths
from harness.process import ctrl_c_as_in_a_terminal
from harness.tools import load_tool

REPORT = os.path.join(paths.REPO, "tools", "counter-report")
UA = '"-" "ZelmoRezuvIrad"'
COUNTER = "/count/insert.php?pid=codec&kind=4"
PROXIED = "http://update.zelmocodec.example:80" + COUNTER


def line(day, request, status=200, time="10:00:00 +0000", agent="ZelmoRezuvIrad", referer="-"):
    return '10.0.0.1 - - [%s:%s] "%s" %d 3 "%s" "%s"\n' % (day, time, request, status, referer, agent)


ROTATED_GZ = [  # the oldest; then two days with no request at all
    line("10/Dec/2026", "GET %s HTTP/1.1" % COUNTER),
    line("13/Dec/2026", "GET %s HTTP/1.1" % PROXIED),
    line("13/Dec/2026", "GET %s HTTP/1.1" % COUNTER),
    line("13/Dec/2026", "GET /zelmo_codec/update/standard/upgrade.php HTTP/1.1"),
]
ROTATED = [
    line("14/Dec/2026", "GET %s HTTP/1.1" % PROXIED),
    # The day of the line's own stamp, whatever its offset.
    line("14/Dec/2026", "GET %s HTTP/1.1" % PROXIED, time="23:59:59 -0500"),
    line("14/Dec/2026", "GET /count/insert.php?pid=codec&kind=5 HTTP/1.1"),
    line("14/Dec/2026", "POST %s HTTP/1.1" % COUNTER),
    # No URL at all: a log line, but not a counter request (and no crash).
    line("14/Dec/2026", "GET http://[::1%s HTTP/1.1" % COUNTER, status=400),
    "this is not a log line\n",
]
CURRENT = [
    line("15/Dec/2026", "GET %s HTTP/1.1" % PROXIED, status=404),  # not answered: not counted
    line("15/Dec/2026", "GET %s HTTP/1.1" % COUNTER, agent="curl/7.88.1"),
    line("15/Dec/2026", "GET %s HTTP/1.1" % COUNTER),
    line("15/Dec/2026", "GET %s HTTP/1.1" % COUNTER, time="00:00:00 +1400"),
    '10.0.0.1 - - [15/Dec/2026:10:00:00 +0000] "GET / HTTP/1.1" 200\n',  # cut short
    line("32/Dec/2026", "GET %s HTTP/1.1" % COUNTER),                    # no such day
]


def write_logs(folder):
    files = []
    with gzip.open(os.path.join(folder, "access.log.2.gz"), "wt") as f:
        f.writelines(ROTATED_GZ)
    files.append(os.path.join(folder, "access.log.2.gz"))
    for name, lines in (("access.log.1", ROTATED), ("access.log", CURRENT)):
        with open(os.path.join(folder, name), "w") as f:
            f.writelines(lines)
        files.append(os.path.join(folder, name))
    return files


def report(*args, cwd=None, user=None, umask=None):
    """The tool's run; as user (uid, gid) if given."""
    command = ["/usr/bin/python3", REPORT, *args]
    if user:
        command = ["setpriv", "--reuid=%d" % user[0], "--regid=%d" % user[1], "--clear-groups", *command]
    return subprocess.run(command, capture_output=True, text=True, timeout=60, cwd=cwd,
                          preexec_fn=(lambda: os.umask(umask)) if umask is not None else None)


def test_counts_per_day_as_a_table_and_as_csv(tmp_path):
    logs = write_logs(str(tmp_path))
    csv_path = tmp_path / "days.csv"
    out = report("--csv", str(csv_path), *logs)
    assert out.returncode == 0, out.stderr
    days = [("2026-12-10", 1), ("2026-12-11", 0), ("2026-12-12", 0), ("2026-12-13", 2), ("2026-12-14", 2),
            ("2026-12-15", 2)]
    assert csv_path.read_text() == "day,count\n" + "".join("%s,%d\n" % day for day in days)
    assert [l.split() for l in out.stdout.splitlines()] == [
        ["day", "count"], *([d, str(n)] for d, n in days), ["total", "7"]]
    assert "2 counter request(s) not counted: 1 answered with no 2xx status, 1 from another User-Agent" in out.stderr
    assert "3 malformed line(s)" in out.stderr


# Lines off nginx's usual shape, each with the day it is logged on (None: a
# malformed line) and whether it counts; nginx escapes a quote as \x22,
# older versions as \". Only the notifier's own requests, answered, count.
GET_COUNTER = "GET %s HTTP/1.1" % COUNTER
ODD = [
    (line("29/Feb/2028", GET_COUNTER), "2028-02-29", True),
    (line("29/Feb/2027", GET_COUNTER), None, False),
    (line("31/Apr/2027", GET_COUNTER), None, False),
    (line("00/Apr/2027", GET_COUNTER), None, False),
    (line("5/Apr/2027", GET_COUNTER), "2027-04-05", True),
    (line("05/Apr/2027", GET_COUNTER, time="10:00:00 +2400"), None, False),
    (line("05/Apr/2027", GET_COUNTER, time="24:00:00 +0000"), None, False),
    (line("05/Apr/2027", GET_COUNTER).replace("\n", "\r\n"), "2027-04-05", True),
    (line("05/Apr/2027", GET_COUNTER).replace("\n", "\r"), "2027-04-05", True),
    (line("05/Apr/2027", GET_COUNTER).replace(UA, '"say \\"hi\\" \\x22" "ZelmoRezuvIrad"'), "2027-04-05", True),
    (line("05/Apr/2027", GET_COUNTER).replace(UA, '"-" "cut\\"'), None, False),
    (line("05/Apr/2027", GET_COUNTER).replace("10.0.0.1", "10.0.0.1\xa0"), None, False),
    (line("05/Apr/2027", GET_COUNTER, status=204), "2027-04-05", True),
    (line("05/Apr/2027", GET_COUNTER, status=304), "2027-04-05", False),
    (line("05/Apr/2027", GET_COUNTER, status=404), "2027-04-05", False),
    (line("05/Apr/2027", GET_COUNTER, status=502), "2027-04-05", False),
    (line("05/Apr/2027", GET_COUNTER, agent="curl/7.88.1"), "2027-04-05", False),
    (line("05/Apr/2027", GET_COUNTER, agent="ZelmoRezuvIrad/2.0"), "2027-04-05", False),
    (line("05/Apr/2027", GET_COUNTER, agent="Mozilla/5.0 (compatible; ZelmoRezuvIrad)"), "2027-04-05", False),
    (line("05/Apr/2027", GET_COUNTER, agent="zelmorezuvirad"), "2027-04-05", False),
    (line("05/Apr/2027", GET_COUNTER, agent="-"), "2027-04-05", False),
    # A day logged with no counter request is a day of 0, not a day left out.
    (line("02/Apr/2027", "GET / HTTP/1.1", agent="curl/7.88.1"), "2027-04-02", False),
]


# Counter requests the table leaves out, beside one it counts: (what is
# logged, the total, the whole of stderr). The line names only the kinds
# that occur; tools/server-check's requests are its own kind whatever their
# answer, also where the per-line reader reads them (a one-digit day).
CHECK = "tools/server-check"
NOT_COUNTED_LINE = "counter-report: %d counter request(s) not counted: %s\n"
NOT_COUNTED = [
    ("all counted", [], 1, ""),
    ("server-check's alone", [line("15/Dec/2026", GET_COUNTER, referer=CHECK)], 1,
     NOT_COUNTED_LINE % (1, "1 from tools/server-check")),
    ("server-check's, whatever the answer", [
        line("15/Dec/2026", GET_COUNTER, status=404, referer=CHECK),
        line("5/Dec/2026", "GET %s HTTP/1.1" % PROXIED, referer=CHECK)], 1,
     NOT_COUNTED_LINE % (2, "2 from tools/server-check")),
    ("no 2xx alone", [line("15/Dec/2026", GET_COUNTER, status=502)], 1,
     NOT_COUNTED_LINE % (1, "1 answered with no 2xx status")),
    ("another agent alone", [line("15/Dec/2026", GET_COUNTER, agent="curl/7.88.1"),
                             line("15/Dec/2026", GET_COUNTER, agent="-")], 1,
     NOT_COUNTED_LINE % (2, '2 from another User-Agent than "ZelmoRezuvIrad"')),
    ("every kind", [
        line("15/Dec/2026", GET_COUNTER, agent="curl/7.88.1"), line("15/Dec/2026", GET_COUNTER, status=304),
        line("15/Dec/2026", GET_COUNTER, referer=CHECK), line("15/Dec/2026", GET_COUNTER, status=404)], 1,
     NOT_COUNTED_LINE % (4, '1 from tools/server-check, 2 answered with no 2xx status, '
                            '1 from another User-Agent than "ZelmoRezuvIrad"')),
    ("a Referer near the check's counts", [line("15/Dec/2026", GET_COUNTER, referer=near) for near in (
        CHECK + "/2", "Tools/server-check", "http://example.com/tools/server-check", CHECK + " ")], 5, ""),
    ("not a counter request, from the check", [line("15/Dec/2026", "GET /zelmo_codec/update/standard/upgrade.php "
                                                    "HTTP/1.1", referer=CHECK)], 1, ""),
]


@pytest.mark.parametrize("lines,total,stderr", [r[1:] for r in NOT_COUNTED], ids=[r[0] for r in NOT_COUNTED])
def test_says_which_requests_it_did_not_count_and_names_only_the_kinds_that_occur(tmp_path, lines, total, stderr):
    (tmp_path / "access.log").write_text("".join([line("15/Dec/2026", GET_COUNTER), *lines]))
    out = report(str(tmp_path / "access.log"))
    assert (out.returncode, out.stderr) == (0, stderr)
    assert out.stdout.splitlines()[-1].split() == ["total", str(total)]


MANIFEST_ONLY = (line("14/Dec/2026", "GET /zelmo_codec/update/standard/upgrade.php HTTP/1.1") +
                 line("15/Dec/2026", "GET / HTTP/1.1", agent="curl/7.88.1")).encode()
ZERO_DAYS = "day,count\n2026-12-14,0\n2026-12-15,0\n"
EMPTY = "counter-report: %s: nothing was logged, so nothing is counted\n"
EMPTY_AMONG_OTHERS = "counter-report: %s: nothing was logged there; the other logs are counted\n"

# Counts of nothing: (the logs, in the order given, the exit code, the
# table's days with their count or None for no table, the whole of stderr,
# whether --csv and --png write their file). With nothing logged nothing is
# written; days logged with no request counted are a table of zeros, and
# both files are written.
EMPTY_COUNTS = [
    ("an empty log", [("access.log", b"")], 1, None, EMPTY % "access.log is empty", False),
    ("empty logs, one gzipped, one of blank lines", [
        ("access.log", b""), ("access.log.1", b"\n\r\n"), ("access.log.2.gz", gzip.compress(b""))], 1, None,
     EMPTY % "access.log, access.log.1, access.log.2.gz are empty", False),
    ("an empty log among others", [("access.log", b""), ("access.log.1", MANIFEST_ONLY)], 0, ZERO_DAYS,
     EMPTY_AMONG_OTHERS % "access.log is empty", True),
    ("days logged, none counted", [("access.log", MANIFEST_ONLY)], 0, ZERO_DAYS, "", True),
]


@pytest.mark.parametrize("outputs", [[], ["--csv", "days.csv"], ["--png", "days.png"],
                                     ["--csv", "days.csv", "--png", "days.png"]], ids=["", "csv", "png", "csv,png"])
@pytest.mark.parametrize("logs,code,days,stderr,writes", [r[1:] for r in EMPTY_COUNTS],
                         ids=[r[0] for r in EMPTY_COUNTS])
def test_a_count_of_nothing(tmp_path, outputs, logs, code, days, stderr, writes):
    for name, data in logs:
        (tmp_path / name).write_bytes(data)
    out = report(*outputs, *(name for name, _ in logs), cwd=str(tmp_path))
    assert (out.returncode, out.stderr) == (code, stderr)
    if days is None:
        assert out.stdout == ""
    else:
        assert [l.split() for l in out.stdout.splitlines()] == [
            ["day", "count"], *(row.split(",") for row in days.splitlines()[1:]), ["total", "0"]]
    written = sorted(set(os.listdir(tmp_path)) - {name for name, _ in logs})
    assert written == (sorted(outputs[1::2]) if writes else [])
    if writes and "--csv" in outputs:
        assert (tmp_path / "days.csv").read_text() == days
    if writes and "--png" in outputs:
        assert (tmp_path / "days.png").read_bytes().startswith(PNG_SIGNATURE)


def every_day(first, last):
    day = datetime.date.fromisoformat(first)
    while day <= datetime.date.fromisoformat(last):
        yield day.isoformat()
        day += datetime.timedelta(days=1)


def test_odd_lines_count_or_not_as_their_stamp_and_fields_say(tmp_path):
    log = tmp_path / "access.log"
    log.write_bytes("".join(text for text, _, _ in ODD).encode("latin-1"))
    out = report(str(log))
    assert out.returncode == 0, out.stderr
    logged = [day for _, day, _ in ODD if day]
    counted = [day for _, day, counts in ODD if counts]
    assert [l.split() for l in out.stdout.splitlines()[1:-1]] == [
        [d, str(counted.count(d))] for d in every_day(min(logged), max(logged))]
    assert out.stdout.splitlines()[-1].split() == ["total", str(len(counted))]
    assert "%d malformed line(s)" % (len(ODD) - len(logged)) in out.stderr
    assert "%d counter request(s) not counted: 3 answered with no 2xx status, 5 from another User-Agent" % (
        sum(1 for text, day, counts in ODD if day and not counts and COUNTER in text)) in out.stderr


def test_a_big_gzipped_log_counts_every_line(tmp_path):
    # Megabytes of CRLF lines: none may be lost or cut where the reading splits the file.
    lines = [line("%02d/Dec/2026" % (1 + i % 28), "GET %s HTTP/1.1" % COUNTER, time="%02d:%02d:%02d +0100" % (
             i % 24, i % 60, i % 59)).replace("\n", "\r\n") for i in range(40000)]
    with gzip.open(tmp_path / "access.log.3.gz", "wt", newline="") as f:
        f.writelines(lines)
    out = report(str(tmp_path / "access.log.3.gz"))
    assert out.returncode == 0 and out.stderr == "", out.stderr
    assert out.stdout.splitlines()[-1].split() == ["total", "40000"]
    assert out.stdout.splitlines()[1].split() == ["2026-12-01", str(len(range(0, 40000, 28)))]


def test_draws_the_last_ninety_days(tmp_path):
    logs = write_logs(str(tmp_path))
    png = tmp_path / "days.png"
    out = report("--png", str(png), *logs)
    assert out.returncode == 0, out.stderr
    data = png.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and len(data) > 5000
    shot = subprocess.run(["convert", str(png), "-colorspace", "gray", "-format", "%[fx:standard_deviation]",
                           "info:"], capture_output=True, text=True, timeout=60)
    # Not a blank sheet: bars, a line and text make the grey levels vary.
    assert float(shot.stdout) > 0.05


BAR, AVERAGE = (0x4a, 0x7a, 0xb5), (0xd0, 0x54, 0x2c)


def near(pixel, colour):
    return all(abs(a - b) < 40 for a, b in zip(pixel, colour))


def plotted(png):
    """What the chart's plot box shows: the share of its width under bars,
    where the average starts (a share of the width, or None) and its heights
    (shares of the box's height) at its left and right ends."""
    image = Image.open(png).convert("RGB")
    width, height = image.size
    pixels = list(image.getdata())
    at = lambda x, y: pixels[y * width + x]  # noqa: E731
    dark = lambda x, y: sum(at(x, y)) < 200  # noqa: E731
    # The box is the frame's long dark lines.
    rows = [y for y in range(height) if sum(dark(x, y) for x in range(width)) > width // 2]
    top, bottom = min(rows), max(rows)
    columns = [x for x in range(width) if sum(dark(x, y) for y in range(top, bottom)) > (bottom - top) // 2]
    left, right = min(columns), max(columns)
    inside = range(left + 2, right - 1)
    bars = [x for x in inside if any(near(at(x, y), BAR) for y in range(top + 2, bottom - 1))]
    average = {x: [y for y in range(top + 2, bottom - 1) if near(at(x, y), AVERAGE)] for x in inside}
    average = {x: sum(ys) / len(ys) for x, ys in average.items() if ys}
    share = lambda x: (x - left) / (right - left)  # noqa: E731
    level = lambda y: (bottom - y) / (bottom - top)  # noqa: E731
    if not average:
        return len(bars) / len(inside), None, None, None
    return (len(bars) / len(inside), share(min(average)), level(average[min(average)]),
            level(average[max(average)]))


# Charts of daily counts from the first day logged: (requests a day, least
# share of the width under bars, where the 7-day average may start, the
# most its left end may reach of its right end's height).
CHARTS = [
    # Not 89 empty days before it: one day fills the chart, with no average.
    ("a one-day log", [89], 0.8, None, None),
    # Only full windows: the average starts at the 7th day's bar.
    ("ten days", [40] * 10, 0.8, (0.6, 0.7), None),
    # Windows reach before the chart's left edge: there the average is
    # (6 * 100 + 300) / 7, not 300.
    ("a rise before the last 90 days", [100] * 10 + [300] * 90, 0.8, (0, 0.02), 0.5),
]


@pytest.mark.parametrize("per_day,bars,starts,left_end", [r[1:] for r in CHARTS], ids=[r[0] for r in CHARTS])
def test_the_chart_draws_only_days_logged_and_full_averages(tmp_path, per_day, bars, starts, left_end):
    first = datetime.date(2026, 9, 1)
    with open(tmp_path / "access.log", "w") as f:
        for i, n in enumerate(per_day):
            f.write(line((first + datetime.timedelta(days=i)).strftime("%d/%b/%Y"), GET_COUNTER) * n)
    png = tmp_path / "days.png"
    out = report("--png", str(png), str(tmp_path / "access.log"))
    assert out.returncode == 0, out.stderr
    covered, average_from, left_level, right_level = plotted(png)
    assert covered > bars
    if starts is None:
        assert average_from is None
    else:
        assert starts[0] <= average_from <= starts[1]
    if left_end is not None:
        assert left_level < left_end * right_level


NOBODY = (65534, 65534)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def tiny_png():
    out = subprocess.run(["convert", "-size", "4x4", "xc:red", "png:-"], capture_output=True, timeout=60, check=True)
    return out.stdout


def own(path, mode, owner=(33, 4)):
    """nginx's logs are www-data:adm 640; as root the test's files are owned so too."""
    if os.geteuid() == 0:
        os.chown(path, *owner, follow_symlinks=False)
    if not os.path.islink(path):
        os.chmod(path, mode)


def flipped(data):
    data = bytearray(data)
    data[len(data) // 2] ^= 0x55
    return bytes(data)


def cut_short(lines):
    """The first half of a gzipped log of varied lines, which compress too
    well to be cut anywhere but near their start otherwise."""
    rnd = random.Random(48)
    data = gzip.compress("".join(line("%02d/Dec/2026" % (1 + i % 28), GET_COUNTER, agent="ZelmoRezuvIrad %08x" % (
        rnd.getrandbits(32))) for i in range(lines)).encode())
    return data[:len(data) // 2]


CUT_GZIP = cut_short(20000)


@pytest.fixture
def publisher():
    """A publisher's folder: nginx's logs, a chart, a CSV and notes of
    theirs, a pipe, and folders; every path of it reachable by another user."""
    folder = tempfile.mkdtemp(prefix="counter-report-")
    os.chmod(folder, 0o755)
    write_logs(folder)
    files = {
        "notes.txt": b"day one: the server went live\n", "days.csv": b"day,count\n2026-12-01,4\n",
        "chart.png": tiny_png(), "open.log": "".join(CURRENT).encode(), "secret.log": "".join(CURRENT).encode(),
        "cut.log.gz": CUT_GZIP, "bad.log.gz": flipped(gzip.compress("".join(ROTATED * 2000).encode())),
        "json.log": b'{"time": "2026-12-15T10:00:00+00:00", "request": "GET /count/insert.php?pid=codec&kind=4"}\n' * 3,
        "common.log": b'10.0.0.1 - - [15/Dec/2026:10:00:00 +0000] "GET /count/insert.php?pid=codec&kind=4 HTTP/1.1" '
                      b'200 3\n' * 3,
        "iso.log": b'10.0.0.1 - - [2026-12-15T10:00:00+00:00] "GET /count/insert.php?pid=codec&kind=4 HTTP/1.1" '
                   b'200 3 "-" "ZelmoRezuvIrad"\n' * 3,
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    for name in os.listdir(folder):
        own(os.path.join(folder, name), 0o640)
    for name in ("open.log", "notes.txt", "days.csv", "chart.png"):
        os.chmod(os.path.join(folder, name), 0o644)
    os.chmod(os.path.join(folder, "secret.log"), 0o600)
    os.mkfifo(os.path.join(folder, "pipe"))
    os.symlink("access.log", os.path.join(folder, "link.log"))
    os.link(os.path.join(folder, "access.log"), os.path.join(folder, "hard.log"))
    for name, mode in (("sub", 0o755), ("locked", 0o555)):
        os.mkdir(os.path.join(folder, name))
        os.chmod(os.path.join(folder, name), mode)
    yield folder
    shutil.rmtree(folder)


def snapshot(folder):
    """Every name in the folder with its kind, mode, owner, group, inode and bytes."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            content = None
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    content = f.read()
            elif stat.S_ISLNK(info.st_mode):
                content = os.readlink(path)
            seen[os.path.relpath(path, folder)] = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode),
                                                   info.st_uid, info.st_gid, info.st_ino, content)
    return seen


def lines_in(data):
    return zlib.decompressobj(31).decompress(data).count(b"\n")


# What the tool refuses, with the exit code and what its one line says; it
# prints nothing and leaves every file of the folder as it was. The logs as
# the shell expands access.log*, the name after --csv or --png forgotten.
REFUSED = [
    ("--csv forgotten", ["--csv", "access.log", "access.log.1", "access.log.2.gz"], 2,
     "--csv access.log: is not a day,count CSV; --force writes over it"),
    ("--png forgotten", ["--png", "access.log", "access.log.1", "access.log.2.gz"], 2,
     "--png access.log: is not a PNG; --force writes over it"),
    ("an input", ["--force", "--csv", "access.log.1", "access.log", "access.log.1"], 2,
     "--csv access.log.1: is access.log.1, an input; nothing was written"),
    ("an input, --png", ["--force", "--png", "access.log.2.gz", "access.log.2.gz"], 2,
     "--png access.log.2.gz: is access.log.2.gz, an input; nothing was written"),
    ("an input by another path", ["--force", "--csv", "sub/../access.log", "access.log"], 2,
     "is access.log, an input"),
    ("an input through a link", ["--force", "--csv", "link.log", "access.log"], 2, "is access.log, an input"),
    ("an input by a hard link", ["--force", "--png", "hard.log", "access.log"], 2, "is access.log, an input"),
    ("a CSV over notes", ["--csv", "notes.txt", "access.log"], 2, "notes.txt: is not a day,count CSV; --force"),
    ("a CSV over a PNG", ["--csv", "chart.png", "access.log"], 2, "is not a day,count CSV"),
    ("a PNG over a CSV", ["--png", "days.csv", "access.log"], 2, "days.csv: is not a PNG; --force"),
    ("both outputs one file", ["--csv", "out.csv", "--png", "out.csv", "access.log"], 2,
     "--png out.csv: is also the file of --csv"),
    ("an output that is a folder", ["--csv", "sub", "access.log"], 2, "--csv sub: is a folder"),
    ("an output that is a pipe", ["--csv", "pipe", "access.log"], 2, "--csv pipe: is no plain file"),
    ("an output in no folder", ["--csv", "absent/days.csv", "access.log"], 2,
     "cannot write in absent: No such file or directory"),
    ("an output in a folder not writable", ["--csv", "locked/days.csv", "open.log"], 2,
     "cannot write in locked: Permission denied", NOBODY),
    ("a missing log", ["access.log", "absent.log"], 2, "absent.log: cannot read (No such file or directory)"),
    ("a log not readable", ["open.log", "secret.log"], 2,
     "secret.log: cannot read (Permission denied)", NOBODY),
    ("a gzipped log cut short", ["--csv", "out.csv", "access.log", "cut.log.gz"], 2,
     "cut.log.gz: cannot read past line %d (the gzip data ends early)" % lines_in(CUT_GZIP)),
    ("a damaged gzipped log", ["--png", "out.png", "bad.log.gz"], 2, "bad.log.gz: cannot read"),
    ("JSON lines", ["access.log", "json.log"], 1, "json.log: none of its 3 line(s) is in nginx's \"combined\" format"),
    ("nginx's common format", ["common.log"], 1, "common.log: none of its 3 line(s) is in nginx's \"combined\""),
    ("ISO time stamps", ["--csv", "out.csv", "iso.log"], 1, "iso.log: none of its 3 line(s) is in nginx's"),
    ("no log", ["--csv", "out.csv"], 2, "the following arguments are required: LOG"),
]


@pytest.mark.parametrize("args,code,says,user", [(r[1], r[2], r[3], r[4] if len(r) > 4 else None) for r in REFUSED],
                         ids=[r[0] for r in REFUSED])
def test_refuses_in_one_line_and_leaves_the_folder_as_it_was(publisher, args, code, says, user):
    if user and os.geteuid() != 0:
        pytest.skip("the file's owner is root, who runs the tool as another user; run as root to include it")
    before = snapshot(publisher)
    out = report(*args, cwd=publisher, user=user)
    assert (out.returncode, out.stdout) == (code, ""), out.stderr
    assert out.stderr.startswith("counter-report: ") and out.stderr.count("\n") == 1, out.stderr
    assert says in out.stderr
    assert snapshot(publisher) == before


def test_help_prints_the_usage_and_touches_nothing(publisher):
    before = snapshot(publisher)
    out = report("--help", "--csv", "access.log", "access.log", cwd=publisher)
    assert (out.returncode, out.stderr) == (0, "")
    assert out.stdout.startswith("usage: counter-report ") and "--force" in out.stdout
    assert snapshot(publisher) == before


def written(args, folder, place, umask=0o022):
    out = report(*args, cwd=folder, umask=umask)
    assert out.returncode == 0, out.stderr
    assert out.stdout.splitlines()[-1].split() == ["total", "7"]
    return os.lstat(os.path.join(folder, place))


# Outputs it writes: (name, the place as it was or None, arguments, the file
# written there). The folder holds nothing else after the run.
OUTPUTS = [
    ("a new CSV", None, ["--csv", "days.csv"], "days.csv"),
    ("a new PNG of any name", None, ["--png", "chart.txt"], "chart.txt"),
    ("over a day,count CSV", b"day,count\r\n2026-12-01,4\r\n", ["--csv", "days.csv"], "days.csv"),
    ("over a PNG", "png", ["--png", "chart.png"], "chart.png"),
    ("over notes, forced", b"notes\n", ["--force", "--csv", "notes.txt"], "notes.txt"),
    ("over an empty file", b"", ["--png", "chart.png"], "chart.png"),
]


@pytest.mark.parametrize("before,args,place", [r[1:] for r in OUTPUTS], ids=[r[0] for r in OUTPUTS])
def test_writes_aside_and_a_replaced_file_keeps_owner_group_mode_and_attributes(tmp_path, before, args, place):
    logs = [os.path.basename(p) for p in write_logs(str(tmp_path))]
    path = tmp_path / place
    if before is not None:
        path.write_bytes(tiny_png() if before == "png" else before)
        own(path, 0o664)
        os.setxattr(path, "user.publisher", b"kept")
        old = os.lstat(path)
    info = written([*args, *logs], str(tmp_path), place, umask=0o027)
    data = path.read_bytes()
    if "--csv" in args:
        assert data.startswith(b"day,count\n2026-12-10,1\n2026-12-11,0\n")
    else:
        assert data.startswith(PNG_SIGNATURE) and len(data) > 5000
    if before is None:
        assert (stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid) == (0o640, os.geteuid(), os.getegid())
    else:
        # A new file renamed into place, which nginx or a reader never sees half written.
        assert info.st_ino != old.st_ino
        assert (info.st_mode, info.st_uid, info.st_gid) == (old.st_mode, old.st_uid, old.st_gid)
        assert os.getxattr(path, "user.publisher") == b"kept"
    assert sorted(os.listdir(tmp_path)) == sorted([*logs, place])


def test_an_output_through_a_link_replaces_the_file_it_names(tmp_path):
    logs = [os.path.basename(p) for p in write_logs(str(tmp_path))]
    os.mkdir(tmp_path / "www")
    (tmp_path / "www" / "days.csv").write_text("day,count\n")
    os.symlink("www/days.csv", tmp_path / "days.csv")
    written(["--csv", "days.csv", *logs], str(tmp_path), "days.csv")
    assert os.readlink(tmp_path / "days.csv") == "www/days.csv"
    assert (tmp_path / "www" / "days.csv").read_text().startswith("day,count\n2026-12-10,1\n")
    assert os.listdir(tmp_path / "www") == ["days.csv"]


# The same log named twice: (how the second name reaches it).
NAMED_TWICE = [
    ("the same path", lambda folder: "access.log"),
    ("another path", lambda folder: "./access.log"),
    ("an absolute path", lambda folder: os.path.join(folder, "access.log")),
    ("a symbolic link", lambda folder: os.symlink("access.log", os.path.join(folder, "link.log")) or "link.log"),
    ("a hard link", lambda folder: os.link(os.path.join(folder, "access.log"),
                                           os.path.join(folder, "hard.log")) or "hard.log"),
]


@pytest.mark.parametrize("second", [r[1] for r in NAMED_TWICE], ids=[r[0] for r in NAMED_TWICE])
def test_a_log_named_twice_is_read_once_and_said_so(tmp_path, second):
    logs = [os.path.basename(p) for p in write_logs(str(tmp_path))]
    again = second(str(tmp_path))
    out = report(*logs, again, cwd=str(tmp_path))
    assert out.returncode == 0, out.stderr
    assert out.stdout.splitlines()[-1].split() == ["total", "7"]
    assert "counter-report: read once, though named more than once: access.log (also as %s)\n" % again in out.stderr


def big_gzipped_log(path, lines):
    """A gzipped log of many members, made in no time: one member of a
    thousand lines, over and over."""
    member = gzip.compress("".join(line("%02d/Dec/2026" % (1 + i % 28), GET_COUNTER) for i in range(1000)).encode(),
                           compresslevel=1)
    with open(path, "wb") as f:
        for _ in range(lines // 1000):
            f.write(member)


def test_ctrl_c_ends_with_130_and_leaves_the_folder_as_it_was(publisher):
    big_gzipped_log(os.path.join(publisher, "big.log.gz"), 3000000)
    before = snapshot(publisher)
    run = subprocess.Popen(["/usr/bin/python3", REPORT, "--csv", "days.csv", "--png", "chart.png", "big.log.gz"],
                           cwd=publisher, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           preexec_fn=ctrl_c_as_in_a_terminal)
    try:
        # Both files are made aside before the log is read.
        deadline = time.monotonic() + 60
        while sum(name.startswith((".days.csv.", ".chart.png.")) for name in os.listdir(publisher)) < 2:
            assert run.poll() is None and time.monotonic() < deadline, "no file made aside"
            time.sleep(0.01)
        run.send_signal(signal.SIGINT)
        stdout, stderr = run.communicate(timeout=60)
    finally:
        run.kill()
    assert (run.returncode, stdout, stderr) == (130, "", "")
    assert snapshot(publisher) == before


def closed_pipe():
    """The writing end of a pipe whose reader has gone."""
    read, write = os.pipe()
    os.close(read)
    return write


# The table's reader gone: (what is run, whether stderr goes to the same
# pipe). The tool ends at once, exit code 0, without a word.
CLOSED_PIPES = [
    ("the table", ["access.log"], False),
    ("the table and the notes after it", ["access.log", "access.log.1", "access.log.2.gz"], True),
    ("--help", ["--help"], False),
    ("--help, stderr too", ["--help"], True),
]


@pytest.mark.parametrize("args,both", [r[1:] for r in CLOSED_PIPES], ids=[r[0] for r in CLOSED_PIPES])
def test_a_closed_pipe_ends_it_quietly(tmp_path, args, both):
    write_logs(str(tmp_path))
    pipe = closed_pipe()
    try:
        out = subprocess.run(["/usr/bin/python3", REPORT, *args], cwd=str(tmp_path), stdout=pipe,
                             stderr=pipe if both else subprocess.PIPE, timeout=60)
    finally:
        os.close(pipe)
    assert (out.returncode, out.stderr) == (0, None if both else b"")


def test_a_long_table_into_head_ends_quietly(tmp_path):
    # Some 27,000 days of rows, more than a pipe holds once head has gone.
    day = datetime.date(1950, 1, 1)
    with open(tmp_path / "access.log", "w") as f:
        while day.year < 2025:
            f.write(line(day.strftime("%d/%b/%Y"), GET_COUNTER))
            day += datetime.timedelta(days=1)
    out = subprocess.run(["bash", "-c", 'set -o pipefail; "$0" access.log | head -1', REPORT], cwd=str(tmp_path),
                         capture_output=True, text=True, timeout=60)
    assert (out.returncode, out.stdout, out.stderr) == (0, "day           count\n", "")


def test_ctrl_c_while_it_loads_its_modules_ends_with_130_too(tmp_path):
    # The Ctrl-C comes as the tool imports gzip, made certain by an import hook.
    hook = tmp_path / "hook"
    hook.mkdir()
    (hook / "sitecustomize.py").write_text(
        "import sys\n\n\nclass Interrupt:\n    def find_spec(self, name, path=None, target=None):\n"
        "        if name == 'gzip':\n            raise KeyboardInterrupt\n\n\nsys.meta_path.insert(0, Interrupt())\n")
    write_logs(str(tmp_path))
    out = subprocess.run(["/usr/bin/python3", REPORT, "access.log"], cwd=str(tmp_path), capture_output=True,
                         text=True, timeout=60, env=dict(os.environ, PYTHONPATH=str(hook)))
    assert (out.returncode, out.stdout, out.stderr) == (130, "", "")


def test_a_table_it_cannot_write_is_one_line_and_exit_2(tmp_path):
    write_logs(str(tmp_path))
    with open("/dev/full", "w") as full:
        out = subprocess.run(["/usr/bin/python3", REPORT, "access.log"], cwd=str(tmp_path), stdout=full,
                             stderr=subprocess.PIPE, text=True, timeout=60)
    assert (out.returncode, out.stderr) == (2, "counter-report: cannot write the table (No space left on device)\n")


def load_report():
    """The tool as a module, to run in this process."""
    return load_tool("counter-report")


# What stderr says after the table of the logs write_logs writes.
NOTES = ('counter-report: 2 counter request(s) not counted: 1 answered with no 2xx status, 1 from another '
         'User-Agent than "ZelmoRezuvIrad"\ncounter-report: 3 malformed line(s) skipped\n')

# Where Python lacks what the output module gives a replaced file, as on
# Windows: (the mode of the file replaced or None, the exit code, what stderr
# says). The mode there is the read-only flag alone, and Windows replaces no
# read-only file.
WITHOUT_OWNERS = [
    ("a new file", None, 0, NOTES),
    ("over a writable file", 0o644, 0, NOTES),
    ("over a read-only file", 0o444, 2, "counter-report: --csv days.csv: cannot give the new file the owner, group, "
     "mode and attributes of the old (it is read-only, and Windows replaces no read-only file); it is left as it "
     "was\n"),
]


@pytest.mark.parametrize("mode,code,says", [r[1:] for r in WITHOUT_OWNERS], ids=[r[0] for r in WITHOUT_OWNERS])
def test_writes_where_python_has_no_owners_modes_or_attributes(tmp_path, monkeypatch, capsys, mode, code, says):
    tool = load_report()
    write_logs(str(tmp_path))
    if mode is not None:
        (tmp_path / "days.csv").write_text("day,count\n")
        os.chmod(tmp_path / "days.csv", mode)
    before = snapshot(str(tmp_path))
    monkeypatch.chdir(tmp_path)
    for name in ("fchown", "fchmod", "listxattr", "getxattr", "setxattr", "geteuid", "getegid"):
        monkeypatch.delattr(os, name)
    monkeypatch.setattr(os, "name", "nt")
    try:
        ended = tool.main(["--csv", "days.csv", "access.log", "access.log.1", "access.log.2.gz"])
    finally:
        monkeypatch.undo()  # before pytest reports on a POSIX system
    assert ended == code
    assert capsys.readouterr().err == says
    if code:
        assert snapshot(str(tmp_path)) == before
    else:
        assert (tmp_path / "days.csv").read_text().startswith("day,count\n2026-12-10,1\n2026-12-11,0\n")
        assert sorted(os.listdir(tmp_path)) == ["access.log", "access.log.1", "access.log.2.gz", "days.csv"]


# Logs and outputs where the file system gives no file number (st_ino and
# st_dev 0): (the arguments, the exit code, the total or None, what stderr
# says). Each file is still told apart by its real path.
NO_FILE_NUMBERS = [
    ("three logs", ["access.log", "access.log.1", "access.log.2.gz"], 0, 7, NOTES),
    ("a log named twice", ["access.log", "link.log", "access.log.1", "access.log.2.gz"], 0, 7,
     "counter-report: read once, though named more than once: access.log (also as link.log)\n" + NOTES),
    ("an input through a link", ["--force", "--csv", "link.log", "access.log", "access.log.1"], 2, None,
     "counter-report: --csv link.log: is access.log, an input; nothing was written\n"),
]


@pytest.mark.parametrize("args,code,total,says", [r[1:] for r in NO_FILE_NUMBERS], ids=[r[0] for r in NO_FILE_NUMBERS])
def test_tells_files_apart_where_there_is_no_file_number(tmp_path, monkeypatch, capsys, args, code, total, says):
    tool = load_report()
    write_logs(str(tmp_path))
    os.symlink("access.log", tmp_path / "link.log")
    monkeypatch.chdir(tmp_path)
    stat_of = os.stat

    def no_file_number(*args, **kwargs):
        info = stat_of(*args, **kwargs)
        return os.stat_result((info.st_mode, 0, 0, *info[3:10]))
    monkeypatch.setattr(os, "stat", no_file_number)
    try:
        ended = tool.main(args)
    finally:
        monkeypatch.undo()
    assert ended == code
    out = capsys.readouterr()
    assert out.err == says
    if total is not None:
        assert out.out.splitlines()[-1].split() == ["total", str(total)]
