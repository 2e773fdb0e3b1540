"""The kit's judge under Wine: a table of manifests, one per problem a
publisher can make, and a clean one; what tools/manifest-check cannot do."""
import os

import pytest

from harness import judge, paths
from harness.tools import manifest_check
from harness.wine import new_prefix
from notifier import manifest

WINE = pytest.mark.wine  # runs the judge

# On the x64 build too: the publisher runs the x64 tool (README).
pytestmark = pytest.mark.both_builds


def sites(n, link=b"http://mirror.example/get"):
    return [(b"Mirror %d" % i, link) for i in range(n)]


def with_root(body):
    return b"<ORDER>" + body + b"</ORDER>"


# manifest -> the words of each problem line, in order.
CASES = [
    ("clean", manifest(), []),
    ("no ORDER", b"<html><body>503 Service Unavailable</body></html>", ["no <ORDER>"]),
    ("refused by the reader: cut short", b"<ORDER><VERSION><INT>1</INT></VERSION>",
     ["refuses this text (line 1, after </VERSION>: the text ends before its root element is closed"]),
    ("refused by the reader: an end tag that differs",
     b"<ORDER>\r\n  <VERSION><INT>1</INT>\r\n  </VERSON>\r\n</ORDER>\r\n",
     ["refuses this text (line 3, at </VERSON>: an end tag that differs from its start tag)"]),
    ("refused by the reader: a comment never closed", b"<ORDER>\n<!-- old mirror\n<SITE></SITE>\n</ORDER>\n",
     ["refuses this text (line 2, at <!-- old mirror: a comment not closed)"]),
    ("no INT", with_root(b"<VERSION><DISPLAY>1.0</DISPLAY></VERSION>"), ["version number is 0", "no <SITE>"]),
    ("negative version", manifest(version=-2), ["version number is -2"]),
    # What users compare is not the number the publisher wrote.
    ("a fraction", manifest(version="12.2"), ['version number "12.2" is not a whole decimal number: '
                                               'the notifier reads it as 12']),
    ("digit separators", manifest(version="1,220"), ['version number "1,220" is not a whole decimal number: '
                                                      'the notifier reads it as 1 ']),
    ("letters after the digits", manifest(version="1220abc"), ['"1220abc" is not a whole decimal number: '
                                                                'the notifier reads it as 1220']),
    ("letters alone", manifest(version="twelve"), ['"twelve" is not a whole decimal number', "version number is 0"]),
    ("beyond what the reader holds", manifest(version=99999999999),
     ["version number 99999999999 is beyond what the notifier holds: it reads 2147483647"]),
    ("beyond, with leading zeros", manifest(version="0002147483648"), ["beyond what the notifier holds"]),
    ("below what the reader holds", manifest(version=-99999999999),
     ["beyond what the notifier holds: it reads -2147483648", "version number is -2147483648"]),
    # A matter of taste: the same number.
    ("white space and a plus sign", manifest(version="\r\n  +1210 \r\n"), []),
    ("the largest number it holds", manifest(version=2147483647), []),
    ("no SITE", with_root(b"<VERSION><INT>5</INT><DISPLAY>Codec Pack 12.1</DISPLAY></VERSION>"),
     ["no <SITE> after <VERSION>: the window lists no download site"]),
    ("a SITE without URL", manifest(sites=()), ["no <URL> in <SITE>: the window lists no download site"]),
    # A typo, not a link that is no web link.
    ("a URL with <LNK> for <LINK>", manifest().replace(b"LINK>", b"LNK>"), ["site 1 has no <LINK> after its <NAME>"]),
    ("a URL without NAME", with_root(b"<VERSION><INT>5</INT><DISPLAY>12.1</DISPLAY></VERSION><SITE><URL>"
                                     b"<LINK>http://a.example/1</LINK></URL></SITE>"),
     ["site 1 has no <NAME>: its radio button shows no name"]),
    ("a file: link", manifest(sites=((b"Main", b"file:///C:/codec.exe"),)), ["not an http:// or https://"]),
    ("a tab inside a link", manifest(sites=((b"Main", b"http://a.example/co\tdec.exe"),)),
     ["not an http:// or https://"]),
    ("a bare http://", manifest(sites=((b"Main", b"http://"),)), ["not an http:// or https://"]),
    ("line 1 too wide", manifest(display=b"Codec Pack 12.1 Final Release Candidate Edition"), ["line 1 is"]),
    ("site name too wide", manifest(sites=((b"A mirror name far too long to fit in its radio button row",
                                             b"http://a.example/"),)), ["the name is"]),
    ("44 sites", manifest(sites=sites(44)), ["fall off a 1080-pixel screen"]),
    ("101 sites", manifest(sites=sites(101)), ["fall off a 1080-pixel screen", "drops the rest"]),
    ("UTF-8 text", manifest(display="Édition été".encode("utf-8")), ["the text is UTF-8"]),
    # A byte-order mark shows nowhere: only the text after it can be UTF-8.
    ("a byte-order mark before ASCII", b"\xef\xbb\xbf" + manifest(), []),
    ("a byte-order mark before UTF-8", b"\xef\xbb\xbf" + manifest(display="Édition été".encode("utf-8")),
     ["the text is UTF-8"]),
    # The notifier shows the bytes in each user's code page.
    ("an EUC-KR version under 1252", manifest(display="코덱 팩 12.2".encode("euc-kr")),
     ["line 1 holds bytes outside ASCII, which the notifier shows in each user's own ANSI code page: "
      "as printed here in code page 1252"]),
    ("a Latin-1 site name", manifest(sites=(("Miroir été".encode("cp1252"), b"http://a.example/1"),)),
     ["site 1: the name holds bytes outside ASCII"]),
]


@pytest.fixture(scope="module")
def check_wine(display):
    prefix = new_prefix(display)
    yield prefix
    prefix.close()


@pytest.mark.parametrize("text,expected", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_manifest_check(check_wine, tmp_path, text, expected):
    path = tmp_path / "upgrade.xml"
    path.write_bytes(text)
    out = judge.check(check_wine, path)
    lines, problems = out.lines, out.problems
    assert len(problems) == len(expected) and all(w in p for w, p in zip(expected, problems)), out
    assert out.returncode == (1 if expected else 0), out
    if not expected:
        assert "line 1: Zelmo RezuvIrad Codec Pack 12.1 is released." in lines
        assert "site 1: Main -> http://a.example/1" in lines


KOREAN = "코덱 팩 12.1".encode("euc-kr")
# A trail byte of code page 932 that is "]": there it cannot end the section.
SHIFT_JIS_CDATA = b"<![CDATA[\x83]]>x]]>"
NOT_ASCII = "holds bytes outside ASCII, which the notifier shows in each user's own ANSI code page: " \
            "as printed here in code page %d"

# --codepage and its argument, display version -> line 1 as read and shown
# (the code page's characters), problem lines.
CODE_PAGES = [
    ("949 reads EUC-KR", ["--codepage", "949"], KOREAN, "코덱 팩 12.1", ["line 1 " + NOT_ASCII % 949]),
    ("932 takes a trail byte with its lead", ["--codepage", "932"], SHIFT_JIS_CDATA, b"\x83]]>x".decode("cp932"),
     ["line 1 " + NOT_ASCII % 932]),
    ("1252 by default", [], SHIFT_JIS_CDATA, "\u0192", ["line 1 " + NOT_ASCII % 1252]),
    ("1252 given", ["--codepage", "1252"], b"12.1", "12.1", []),
]


@pytest.mark.parametrize("option,written,shown,expected", [c[1:] for c in CODE_PAGES], ids=[c[0] for c in CODE_PAGES])
def test_the_text_is_read_in_the_code_page_given(check_wine, tmp_path, option, written, shown, expected):
    path = tmp_path / "upgrade.xml"
    path.write_bytes(manifest(display=written))
    out = judge.check(check_wine, path, *option)
    assert "line 1: Zelmo RezuvIrad " + shown + " is released." in out.lines, out
    problems = out.problems
    assert len(problems) == len(expected) and all(p.startswith("problem: " + e) for p, e in zip(problems, expected))
    assert out.returncode == (1 if expected else 0)


def test_a_site_without_its_link_names_no_link(check_wine, tmp_path):
    path = tmp_path / "upgrade.xml"
    path.write_bytes(manifest().replace(b"LINK>", b"LNK>"))
    out = judge.check(check_wine, path)
    assert "site 1: Main -> (no <LINK>)" in out.lines, out


# What it cannot do is one line on stderr and exit code 2: a manifest that
# is not there, an option it cannot follow. The manifest is named as given.
# The judge says what only it knows: whether it can read the manifest,
# which code pages Windows has.
CANNOT = [
    pytest.param(["absent.xml"], "manifest-check: cannot read absent.xml: No such file", id="a missing manifest",
                 marks=WINE),
    pytest.param(["."], "manifest-check: cannot read .: it is a folder, not a manifest", id="a folder for the manifest",
                 marks=WINE),
    pytest.param(["upgrade.xml", "--codepage", "1200"], "manifest-check: --codepage takes a Windows ANSI code page",
                 id="a code page Windows has not", marks=WINE),
    pytest.param(["upgrade.xml", "--codepage"], "manifest-check: --codepage takes", id="--codepage without its number",
                 marks=WINE),
    pytest.param(["upgrade.xml", "--force"], "manifest-check: --force goes with --preview",
                 id="--force without --preview"),
    pytest.param(["upgrade.xml", "--preveiw", "preview.png"], "manifest-check: unknown option --preveiw",
                 id="an unknown option"),
    pytest.param([], "manifest-check: usage: tools/manifest-check FILE [--key PUBLIC.pem]", id="no manifest"),
    pytest.param(["upgrade.xml", "upgrade.xml"], "manifest-check: usage: tools/manifest-check FILE",
                 id="two manifests"),
    pytest.param(["upgrade.xml"] + ["--key", "key.pem"] * 3,
                 "manifest-check: --key takes a PEM public key file, at most twice", id="a third --key"),
]


@pytest.mark.parametrize("args,says", CANNOT)
def test_what_it_cannot_do_is_one_line_and_exit_2(tmp_path, args, says):
    (tmp_path / "upgrade.xml").write_bytes(manifest())
    code, lines, said = manifest_check(*args, cwd=tmp_path)
    assert (code, lines) == (2, []), said
    assert len(said) == 1 and said[0].startswith(says), said
    assert os.listdir(tmp_path) == ["upgrade.xml"]


def test_help_prints_the_usage_and_touches_nothing(tmp_path):
    (tmp_path / "upgrade.xml").write_bytes(manifest())
    # Beside a manifest, which --help leaves unread and unchecked.
    code, lines, said = manifest_check("upgrade.xml", "--help", cwd=tmp_path)
    out = "\n".join(lines)
    assert (code, said) == (0, []), said
    assert "tools/manifest-check FILE [--key PUBLIC.pem]" in out and "--force" in out, out
    assert os.listdir(tmp_path) == ["upgrade.xml"] and (tmp_path / "upgrade.xml").read_bytes() == manifest()


def test_the_judge_says_it_answers_the_tools(check_wine):
    out = check_wine.run(paths.exe("manifest-check"), "--help")
    assert out.returncode == 0 and out.stderr == b"", out
    assert out.stdout.decode().startswith("usage: manifest-check FILE [--key POINT:FINGERPRINT]"), out.stdout
    assert b"run those" in out.stdout


GOOD_KEY = "ab" * 64 + ":" + "cd" * 32


# A key the judge cannot take is refused, never checked with as zeros.
@pytest.mark.parametrize("key", [GOOD_KEY[:-1], GOOD_KEY.replace(":", "0"),
                                 GOOD_KEY[1:129] + ":" + GOOD_KEY[130:] + "d", GOOD_KEY.upper(), "zz" + GOOD_KEY[2:],
                                 GOOD_KEY + ":", ""],
                         ids=["short", "no colon", "colon misplaced", "upper case", "not hex", "colon twice", "empty"])
def test_the_judge_refuses_a_key_it_cannot_take(check_wine, tmp_path, key):
    (tmp_path / "upgrade.xml").write_bytes(manifest())
    out = check_wine.run(paths.exe("manifest-check"), check_wine.windows_path(str(tmp_path / "upgrade.xml")), "--key",
                         key)
    assert (out.returncode, out.stdout) == (2, b""), out
    assert out.stderr.decode().startswith("manifest-check: --key takes a key's point and fingerprint in hex"), out


def hidden_ampersand(what, shows):
    return ('problem: %s "%s": a single "&" is hidden and underlines the character after it; '
            'write "&&" for one "&"' % (what, shows))


# The window draws the version and the site names with the system's mnemonic
# rules. Display version and site name -> the problem lines.
AMPERSANDS = [
    ("a single & in line 1", b"12.1 &amp;Extras", b"Main",
     [hidden_ampersand("line 1 shows as", "Zelmo RezuvIrad 12.1 Extras is released.")]),
    ("a single & before a space in a site name", b"12.1", b"Tom &amp; Jerry",
     [hidden_ampersand("site 1: the name shows as", "Tom  Jerry")]),
    ("one in each", b"R&amp;D 12.1", b"R&amp;D mirror",
     [hidden_ampersand("site 1: the name shows as", "RD mirror"),
      hidden_ampersand("line 1 shows as", "Zelmo RezuvIrad RD 12.1 is released.")]),
    ("&& shows one &", b"12.1 &amp;&amp; Extras", b"R&amp;&amp;D", []),
    # Measured with its && shown as &, each text fits its place.
    ("ten && in line 1", b"&amp;&amp;" * 10, b"Main", []),
    ("twenty && in a site name", b"12.1", b"&amp;&amp;" * 20, []),
]


@pytest.mark.parametrize("shown_version,name,expected", [a[1:] for a in AMPERSANDS], ids=[a[0] for a in AMPERSANDS])
def test_texts_are_judged_as_the_window_draws_them(check_wine, tmp_path, shown_version, name, expected):
    path = tmp_path / "upgrade.xml"
    path.write_bytes(manifest(display=shown_version, sites=((name, b"http://a.example/1"),)))
    out = judge.check(check_wine, path)
    assert out.problems == expected, out
    assert out.returncode == (1 if expected else 0), lines


def test_links_are_printed_as_the_browser_gets_them(check_wine, tmp_path):
    path = tmp_path / "upgrade.xml"
    path.write_bytes(manifest(sites=((b"Spaced", b"\n   http://mirror.example/codec setup.exe\n  "),
                                     (b"Quoted", b'http://mirror.example/a"b'))))
    out = judge.check(check_wine, path)
    lines = out.lines
    assert out.returncode == 0, out
    assert "site 1: Spaced -> http://mirror.example/codec%20setup.exe" in lines
    assert "site 2: Quoted -> http://mirror.example/a%22b" in lines


def test_the_sample_manifest_is_clean(check_wine):
    out = judge.check(check_wine, paths.REPO + "/tools/sample-server/upgrade.xml")
    assert out.returncode == 0, out
