"""tools/counter-report on a small set of nginx logs with known counts:
plain, rotated and gzipped, through a proxy and direct, with lines that are
not counter requests and lines that are not log lines at all."""
import gzip
import os
import subprocess

from harness import paths

REPORT = os.path.join(paths.REPO, "tools", "counter-report")
UA = '"-" "ZelmoRezuvIrad"'
COUNTER = "/count/insert.php?pid=codec&kind=4"
PROXIED = "http://update.zelmocodec.example:80" + COUNTER


def line(day, request, status=200, time="10:00:00 +0000"):
    return '10.0.0.1 - - [%s:%s] "%s" %d 3 %s\n' % (day, time, request, status, UA)


ROTATED_GZ = [  # the oldest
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
    line("15/Dec/2026", "GET %s HTTP/1.1" % PROXIED, status=404),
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


def report(*args):
    return subprocess.run(["/usr/bin/python3", REPORT, *args], capture_output=True, text=True, timeout=120)


def test_counts_per_day_as_a_table_and_as_csv(tmp_path):
    logs = write_logs(str(tmp_path))
    csv_path = tmp_path / "days.csv"
    out = report("--csv", str(csv_path), *logs)
    assert out.returncode == 0, out.stderr
    assert csv_path.read_text() == "day,count\n2026-12-13,2\n2026-12-14,2\n2026-12-15,3\n"
    assert [l.split() for l in out.stdout.splitlines()] == [
        ["day", "count"], ["2026-12-13", "2"], ["2026-12-14", "2"], ["2026-12-15", "3"], ["total", "7"]]
    assert "3 malformed line(s)" in out.stderr


# Lines off nginx's usual shape, each with the day it counts for (None: a
# malformed line); nginx escapes a quote as \x22, older versions as \".
ODD = [
    (line("29/Feb/2028", "GET %s HTTP/1.1" % COUNTER), "2028-02-29"),
    (line("29/Feb/2027", "GET %s HTTP/1.1" % COUNTER), None),
    (line("31/Apr/2027", "GET %s HTTP/1.1" % COUNTER), None),
    (line("00/Apr/2027", "GET %s HTTP/1.1" % COUNTER), None),
    (line("5/Apr/2027", "GET %s HTTP/1.1" % COUNTER), "2027-04-05"),
    (line("05/Apr/2027", "GET %s HTTP/1.1" % COUNTER, time="10:00:00 +2400"), None),
    (line("05/Apr/2027", "GET %s HTTP/1.1" % COUNTER, time="24:00:00 +0000"), None),
    (line("05/Apr/2027", "GET %s HTTP/1.1" % COUNTER).replace("\n", "\r\n"), "2027-04-05"),
    (line("05/Apr/2027", "GET %s HTTP/1.1" % COUNTER).replace("\n", "\r"), "2027-04-05"),
    (line("05/Apr/2027", "GET %s HTTP/1.1" % COUNTER).replace(UA, '"-" "say \\"hi\\" \\x22"'), "2027-04-05"),
    (line("05/Apr/2027", "GET %s HTTP/1.1" % COUNTER).replace(UA, '"-" "cut\\"'), None),
    (line("05/Apr/2027", "GET %s HTTP/1.1" % COUNTER).replace("10.0.0.1", "10.0.0.1\xa0"), None),
]


def test_odd_lines_count_or_not_as_their_stamp_and_fields_say(tmp_path):
    log = tmp_path / "access.log"
    log.write_bytes("".join(text for text, _ in ODD).encode("latin-1"))
    out = report(str(log))
    assert out.returncode == 0, out.stderr
    days = [day for _, day in ODD if day]
    assert [l.split() for l in out.stdout.splitlines()[1:-1]] == [[d, str(days.count(d))] for d in sorted(set(days))]
    assert "%d malformed line(s)" % (len(ODD) - len(days)) in out.stderr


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


def test_a_missing_log_is_an_error_not_a_crash(tmp_path):
    out = report(str(tmp_path / "absent.log"))
    assert out.returncode == 1 and "absent.log" in out.stderr
