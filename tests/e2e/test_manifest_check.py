"""manifest-check.exe under Wine: a table of manifests, one per problem a
publisher can make, and a clean one."""
import pytest

from harness import paths
from harness.wine import new_prefix
from notifier import manifest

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
    ("refused by the reader", b"<ORDER><VERSION><INT>1</INT></VERSION>", ["refuses this text"]),
    ("no INT", with_root(b"<VERSION><DISPLAY>1.0</DISPLAY></VERSION>"), ["version number is 0"]),
    ("negative version", manifest(version=-2), ["version number is -2"]),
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
    out = check_wine.run(paths.exe("manifest-check"), check_wine.windows_path(str(path)))
    lines = out.stdout.decode("latin-1").splitlines()
    problems = [l for l in lines if l.startswith("problem: ")]
    assert len(problems) == len(expected) and all(w in p for w, p in zip(expected, problems)), lines
    assert out.returncode == (1 if expected else 0), lines
    if not expected:
        assert "line 1: Zelmo RezuvIrad Codec Pack 12.1 is released." in lines
        assert "site 1: Main -> http://a.example/1" in lines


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
    out = check_wine.run(paths.exe("manifest-check"), check_wine.windows_path(str(path)))
    lines = out.stdout.decode("latin-1").splitlines()
    assert [l for l in lines if l.startswith("problem: ")] == expected, lines
    assert out.returncode == (1 if expected else 0), lines


def test_links_are_printed_as_the_browser_gets_them(check_wine, tmp_path):
    path = tmp_path / "upgrade.xml"
    path.write_bytes(manifest(sites=((b"Spaced", b"\n   http://mirror.example/codec setup.exe\n  "),
                                     (b"Quoted", b'http://mirror.example/a"b'))))
    out = check_wine.run(paths.exe("manifest-check"), check_wine.windows_path(str(path)))
    lines = out.stdout.decode("latin-1").splitlines()
    assert out.returncode == 0, lines
    assert "site 1: Spaced -> http://mirror.example/codec%20setup.exe" in lines
    assert "site 2: Quoted -> http://mirror.example/a%22b" in lines


def test_the_sample_manifest_is_clean(check_wine):
    out = check_wine.run(paths.exe("manifest-check"),
                         check_wine.windows_path(paths.REPO + "/tools/sample-server/upgrade.xml"))
    assert out.returncode == 0, out.stdout
