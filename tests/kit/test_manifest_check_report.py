"""tools/manifest-check, as a publisher starts it: each text as the window
will show it, in the terminal's own encoding, converted from the code page
the check reads in ("&&" as the one "&" it shows), with the written form
beside it where the two differ."""
import pytest

from harness.tools import manifest_check
from notifier import manifest

pytestmark = pytest.mark.wine


LINE = "line 1: Zelmo RezuvIrad %s is released."
# (display version as written, the options, line 1 as the report gives it, a problem it names or None)
SHOWN = [
    ("Windows-1252", "Montréal 12.2".encode("cp1252"), [], LINE % "Montréal 12.2", "line 1 holds bytes outside"),
    ("UTF-8, as 1252 shows it", "Montréal 12.2".encode("utf-8"), [], LINE % "MontrÃ©al 12.2", "the text is UTF-8"),
    ("1251 shows the same byte otherwise", "Montréal".encode("cp1252"), ["--codepage", "1251"], LINE % "Montrйal",
     "line 1 holds bytes outside"),
    ("EUC-KR under 949", "코덱 팩 12.2".encode("euc-kr"), ["--codepage", "949"], LINE % "코덱 팩 12.2",
     "line 1 holds bytes outside"),
    ("&& shows one &", b"Codec &amp;&amp; Filters", [],
     (LINE % "Codec & Filters") + ' (written "%s")' % (LINE % "Codec && Filters")[len("line 1: "):], None),
    ("plain ASCII", b"Codec Pack 12.2", [], LINE % "Codec Pack 12.2", None),
]


@pytest.mark.parametrize("written, options, line, problem", [s[1:] for s in SHOWN], ids=[s[0] for s in SHOWN])
def test_the_report_shows_each_text_as_the_window_will(tmp_path, written, options, line, problem):
    path = tmp_path / "upgrade.xml"
    path.write_bytes(manifest(display=written, sites=((b"R&amp;&amp;D", b"http://a.example/1"),)))
    code, lines, said = manifest_check(path, *options)
    assert said == [] and line in lines, lines
    assert 'site 1: R&D (written "R&&D") -> http://a.example/1' in lines
    problems = [l for l in lines if l.startswith("problem: ")]
    if problem is None:
        assert (code, problems) == (0, []), lines
    else:
        assert code == 1 and any(p.startswith("problem: " + problem) for p in problems), lines


def test_what_it_cannot_do_is_the_programs_one_line_and_exit_2(tmp_path):
    code, lines, said = manifest_check(tmp_path / "absent.xml")
    assert (code, lines) == (2, [])
    assert len(said) == 1 and said[0].startswith("manifest-check: cannot read "), said
