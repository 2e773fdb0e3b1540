"""counter-report's log reader on generated and damaged logs: lines built
valid from random fields, the same with bytes flipped, inserted and deleted,
random bytes, huge lines and gzip data, whole or cut. It always ends in a
verdict, never a traceback or a hang; a log built valid is counted as its
fields say, and every log is read alike by the fast reader and the per-line
one.

CI runs a few hundred examples, the same each time; ZELMO_FUZZ_EXAMPLES=N
runs N random ones of each (100000 take about an hour)."""
import contextlib
import datetime
import gzip
import io
import os
import re
import signal

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from harness.tools import load_tool

EXAMPLES = int(os.environ.get("ZELMO_FUZZ_EXAMPLES", "0"))


def budget(examples):
    return settings(max_examples=EXAMPLES or examples, deadline=None, derandomize=not EXAMPLES, database=None,
                    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])


TOOL = load_tool("counter-report", "counter_report_fuzzed")
AGENT = "ZelmoRezuvIrad"
CHECK = "tools/server-check"
COUNTER = "/count/insert.php?pid=codec&kind=4"
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
# Every line through the per-line reader: each group of the fast one empty
# but the last, the line itself.
PER_LINE = re.compile(rb"^" + b"()" * (TOOL.NGINX_LINE.groups - 1) + rb"([^\n]+)", re.M)


class Hang(Exception):
    pass


@contextlib.contextmanager
def within(seconds):
    def hang(signum, frame):
        raise Hang("no verdict within %d s" % seconds)
    before = signal.signal(signal.SIGALRM, hang)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, before)


def run(folder, names, chunk, reader=None):
    """(exit code, stdout, stderr) of the tool on the logs, read in chunks of
    that size, by the fast reader or the one given."""
    out, err = io.StringIO(), io.StringIO()
    kept = TOOL.CHUNK, TOOL.NGINX_LINE
    TOOL.CHUNK, TOOL.NGINX_LINE = chunk, reader or TOOL.NGINX_LINE
    cwd = os.getcwd()
    os.chdir(folder)
    try:
        with within(30), contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            code = TOOL.main(names)
    finally:
        os.chdir(cwd)
        TOOL.CHUNK, TOOL.NGINX_LINE = kept
    return code, out.getvalue(), err.getvalue()


def escaped(data):
    """As nginx logs a field: a quote, a backslash and bytes outside
    printable ASCII as \\xHH."""
    return "".join(chr(b) if 0x20 <= b < 0x7f and b not in b'"\\' else "\\x%02X" % b for b in data)


# Printable ASCII but the space; drawn as a list, as st.text would write
# its cache of Unicode's tables into the checkout.
tokens = st.lists(st.sampled_from([chr(c) for c in range(0x21, 0x7f)]), min_size=1, max_size=12).map("".join)
texts = st.binary(max_size=24).map(escaped)
COUNTER_REQUESTS = st.tuples(
    st.sampled_from([COUNTER, "/count/insert.php?kind=4&pid=codec", "http://update.zelmocodec.example:80" + COUNTER,
                     "http://127.0.0.1" + COUNTER]),
    st.sampled_from(["HTTP/1.0", "HTTP/1.1"])).map(lambda r: "GET %s %s" % r)
OTHER_REQUESTS = st.one_of(
    st.sampled_from(["GET /count/insert.php?pid=codec&kind=5 HTTP/1.1", "POST %s HTTP/1.1" % COUNTER,
                     "HEAD %s HTTP/1.1" % COUNTER, "GET %s&pid=codec HTTP/1.1" % COUNTER, "GET %s" % COUNTER,
                     "GET /count/insert.php HTTP/1.1", "GET /zelmo_codec/update/standard/upgrade.php HTTP/1.1",
                     "GET http://[::1%s HTTP/1.1" % COUNTER, ""]),
    texts.filter(lambda text: "insert.php" not in text))


@st.composite
def valid_lines(draw):
    """(a combined line, its day, what becomes of it: None for no counter
    request, else "counted" or why not)."""
    offset = draw(st.integers(-14 * 60, 14 * 60))
    # Over a year's end and a leap day, the table kept short.
    local = datetime.datetime(2027, 12, 20) + datetime.timedelta(seconds=draw(st.integers(0, 76 * 86400)))
    stamp = "%02d/%s/%d:%02d:%02d:%02d %s%02d%02d" % (
        local.day, MONTHS[local.month - 1], local.year, local.hour, local.minute, local.second,
        "-" if offset < 0 else "+", abs(offset) // 60, abs(offset) % 60)
    counter = draw(st.booleans())
    request = draw(COUNTER_REQUESTS if counter else OTHER_REQUESTS)
    status = draw(st.one_of(st.integers(200, 299), st.integers(100, 599)))
    referer = draw(st.one_of(st.just("-"), st.just(CHECK), st.sampled_from([CHECK + "/", "Tools/server-check",
                                                                          "http://x/" + CHECK]), texts))
    agent = draw(st.one_of(st.just(AGENT), st.sampled_from([AGENT + "/2", AGENT.lower(), "-"]), texts))
    line = '%s %s %s [%s] "%s" %d %s "%s" "%s"' % (
        draw(tokens), draw(st.one_of(st.just("-"), tokens)), draw(st.one_of(st.just("-"), tokens)), stamp, request,
        status, draw(st.one_of(st.just("-"), st.integers(0, 10 ** 9).map(str))), referer, agent)
    if not counter:
        fate = None
    elif referer == CHECK:
        fate = "from tools/server-check"
    elif not 200 <= status < 300:
        fate = "answered with no 2xx status"
    elif agent != AGENT:
        fate = 'from another User-Agent than "%s"' % AGENT
    else:
        fate = "counted"
    return line, local.date(), fate


@st.composite
def valid_logs(draw):
    """One to three logs of lines built valid, with any line ends, gzipped
    or not, some of them empty, as (name, bytes, the lines in it); and all
    their lines."""
    lines = draw(st.lists(valid_lines(), max_size=20))
    cuts = sorted(draw(st.lists(st.integers(0, len(lines)), min_size=0, max_size=2)))
    logs = []
    for n, (start, end) in enumerate(zip([0, *cuts], [*cuts, len(lines)])):
        ends = draw(st.lists(st.sampled_from(["\n", "\r\n", "\r"]), min_size=end - start, max_size=end - start))
        data = "".join(text + ending for (text, _, _), ending in zip(lines[start:end], ends)).encode("latin-1")
        if data and draw(st.booleans()):
            data = data.rstrip(b"\r\n")  # no line end after the last line
        if draw(st.booleans()):
            logs.append(("access.log.%d.gz" % n, gzip.compress(data), lines[start:end]))
        else:
            logs.append(("access.log.%d" % n, data, lines[start:end]))
    return logs, lines


def write(folder, logs):
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))
    for name, data, *_ in logs:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return [name for name, *_ in logs]


def expected(logs, lines):
    """What the tool says of logs built valid: (exit code, the table's rows,
    stderr)."""
    empty = [name for name, _, its_lines in logs if not its_lines]
    said = "%s %s empty" % (", ".join(empty), "is" if len(empty) == 1 else "are")
    if not lines:
        return 1, None, "counter-report: %s: nothing was logged, so nothing is counted\n" % said
    counted = [day for _, day, fate in lines if fate == "counted"]
    days = [day for _, day, _ in lines]
    day, rows = min(days), []
    while day <= max(days):
        rows.append([day.isoformat(), str(counted.count(day))])
        day += datetime.timedelta(days=1)
    err = "counter-report: %s: nothing was logged there; the other logs are counted\n" % said if empty else ""
    fates = [fate for _, _, fate in lines if fate not in (None, "counted")]
    kinds = [fate for fate in ("from tools/server-check", "answered with no 2xx status",
                               'from another User-Agent than "%s"' % AGENT) if fate in fates]
    if kinds:
        err += "counter-report: %d counter request(s) not counted: %s\n" % (
            len(fates), ", ".join("%d %s" % (fates.count(kind), kind) for kind in kinds))
    return 0, rows + [["total", str(len(counted))]], err


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    """One folder for every example, emptied before each."""
    return str(tmp_path_factory.mktemp("logs"))


@budget(150)
@given(logs=valid_logs(), chunk=st.sampled_from([TOOL.CHUNK, 1, 7, 100]))
def test_logs_built_valid_are_counted_as_their_fields_say(folder, logs, chunk):
    logs, lines = logs
    code, out, err = run(folder, write(folder, logs), chunk)
    want_code, rows, want_err = expected(logs, lines)
    assert (code, err) == (want_code, want_err)
    if rows is None:
        assert out == ""
    else:
        assert [l.split() for l in out.splitlines()] == [["day", "count"], *rows]


def flipped(data, at, xor):
    return data[:at] + bytes([data[at] ^ xor]) + data[at + 1:] if data else data


@st.composite
def damaged_logs(draw):
    """A log built valid with bytes flipped, inserted and deleted, random
    bytes, a huge line, each gzipped or not; gzip data damaged or cut short."""
    data = "".join(line + "\n" for line, _, _ in draw(st.lists(valid_lines(), max_size=12))).encode("latin-1")
    kind = draw(st.sampled_from(["damaged", "random", "huge", "damaged gzip", "cut gzip"]))
    if kind == "random":
        data = draw(st.binary(max_size=2000))
    elif kind == "huge":
        at = draw(st.integers(0, len(data)))
        data = data[:at] + draw(st.binary(min_size=1, max_size=16)) * draw(st.integers(1, 1 << 16)) + data[at:]
    elif kind.endswith("gzip"):
        data = gzip.compress(data)
    if kind == "cut gzip":
        return "access.log.gz", data[:draw(st.integers(0, len(data)))]
    for _ in range(draw(st.integers(1 if kind.startswith("damaged") else 0, 8))):
        at = draw(st.integers(0, max(len(data) - 1, 0)))
        what = draw(st.sampled_from(["flip", "insert", "delete"]))
        if what == "flip":
            data = flipped(data, at, draw(st.integers(1, 255)))
        elif what == "insert":
            data = data[:at] + draw(st.binary(min_size=1, max_size=8)) + data[at:]
        else:
            data = data[:at] + data[at + draw(st.integers(1, 8)):]
    if kind == "damaged gzip":
        return "access.log.gz", data
    if draw(st.booleans()):
        return "access.log.gz", gzip.compress(data)
    return "access.log", data


@budget(200)
@given(log=damaged_logs(), chunk=st.sampled_from([TOOL.CHUNK, 1, 7, 100]))
def test_any_log_ends_in_a_verdict_and_both_readers_agree(folder, log, chunk):
    names = write(folder, [log])
    code, out, err = run(folder, names, chunk)
    assert (code, out, err) == run(folder, names, chunk, reader=PER_LINE)
    assert code in (0, 1, 2)
    assert all(l.startswith("counter-report: ") for l in err.splitlines()), err
    if code:
        assert out == "" and err.count("\n") == 1, err
        return
    table = [l.split() for l in out.splitlines()]
    assert table[0] == ["day", "count"] and table[-1][0] == "total"
    days = [datetime.date.fromisoformat(day) for day, _ in table[1:-1]]
    assert days == [days[0] + datetime.timedelta(days=i) for i in range(len(days))]
    assert int(table[-1][1]) == sum(int(n) for _, n in table[1:-1])
