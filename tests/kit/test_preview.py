"""manifest-check --preview: the publisher sees the window before the users
do. The picture must be the very window the notifier shows for the same
manifest, made without ever showing a window (the judge, in the test's own
prefix); bad input writes nothing (tools/manifest-check, as the publisher
starts it)."""
import grp
import os
import subprocess
import time

import pytest

from harness import judge, paths
from harness.registry import REG_BINARY, Registry
from harness.screen import MapWatch, differences, read_picture
from harness.tools import manifest_check
from harness.wine import new_prefix
from notifier import MANIFEST_PATH, SETTINGS_ROOT, Run, manifest

# One prefix for the module; each test starts without the notifier's settings.
pytestmark = [pytest.mark.shared_prefix(SETTINGS_ROOT),
              # On the x64 build too: the publisher runs the x64 tool (README).
              pytest.mark.both_builds]

SAMPLE = os.path.join(paths.REPO, "tools", "sample-server", "upgrade.xml")
README_PICTURE = os.path.join(paths.REPO, "docs", "preview-sample.png")
LINK = b"http://mirror.example/get?f=codec&v=12"
SYSTEM_LINK = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink"
REG_MULTI_SZ = 7
KOREAN = pytest.mark.locale("ko_KR.UTF-8")

# Pixels of the preview that may differ from the screenshot, and by how much
# in one channel: the same code draws both with the same fonts, so none.
TOLERANCE_PIXELS = 0
TOLERANCE_LEVEL = 0


def read(path):
    with open(path, "rb") as f:
        return f.read()


# name, manifest (bytes), marks
ROWS = [
    ("sample manifest", read(SAMPLE), ()),
    ("long names and an &", manifest(
        display=b"Codec Pack 12.1 & Extras, the long awaited final release",
        sites=((b"R&D mirror", LINK), (b"Tom &amp; Jerry's &&", LINK),
               (b"A mirror name far too long to fit in its radio button row, cut at the edge", LINK))), ()),
    ("12 sites", manifest(sites=[(b"Mirror %d" % i, LINK) for i in range(12)]), ()),
    ("Korean manifest under code page 949", manifest(
        display="코덱 팩 12.1".encode("euc-kr"),
        sites=[("주 서버".encode("euc-kr"), LINK), ("유럽 미러".encode("euc-kr"), LINK)]), (KOREAN,)),
]


def link_arial_to_hangul(registry):
    # As Korean Windows links Arial to a Hangul font, so does this prefix.
    for face in ("Arial", "Liberation Sans"):
        registry.set(SYSTEM_LINK, face, REG_MULTI_SZ, b"NanumGothic.ttf,NanumGothic\0\0")


@pytest.mark.parametrize("text", [pytest.param(r[1], marks=r[2], id=r[0]) for r in ROWS])
def test_the_preview_is_the_window_the_notifier_shows(wine, server, screen, registry, display, tmp_path, text,
                                                      request):
    if request.node.get_closest_marker("locale"):
        link_arial_to_hangul(registry)
    path = tmp_path / "upgrade.xml"
    path.write_bytes(text)
    picture_path = tmp_path / "preview.png"
    # Read and drawn as Korean Windows does.
    code_page = ["--codepage", "949"] if request.node.get_closest_marker("locale") else []

    watch = MapWatch(display)
    try:
        out = judge.check(wine, path, *code_page, preview=picture_path)
        assert out.returncode in (0, 1) and out.report.preview, out
        # Made without a window on the screen.
        assert watch.maps() == []

        screen.move(1000, 900)
        server.answer(MANIFEST_PATH, text)
        run = Run(wine)
        assert run.outcome() == "shown"
        run.ready(screen)
        # The watch does see a window that shows.
        assert watch.maps()
    finally:
        watch.close()

    preview = read_picture(str(picture_path))
    left, top, right, bottom = run.window["rect"]
    assert (preview.width, preview.height) == (right - left, bottom - top)
    # The controls paint after the face: the last look counts.
    deadline = time.time() + 10
    while True:
        count, largest = differences(preview, screen.shot().crop(left, top, right, bottom))
        if (count <= TOLERANCE_PIXELS and largest <= TOLERANCE_LEVEL) or time.time() > deadline:
            break
        time.sleep(0.1)
    print("preview against the screen: %d pixels differ, by %d at most" % (count, largest))
    assert count <= TOLERANCE_PIXELS and largest <= TOLERANCE_LEVEL, (count, largest)


KOREAN_ROW = next(r[1] for r in ROWS if r[2])
# Where the two text lines are drawn, and where the site captions are.
LINES = (0, 0, 430, 110)
CAPTIONS = (33, 130, 383, 175)


def test_a_preview_in_another_code_page_shows_what_windows_of_that_code_page_shows(wine, registry, display,
                                                                                   tmp_path):
    # As a Windows whose code page is 949 draws it, with the links such a
    # Windows has, added for the run by the tool itself where they are not.
    path = tmp_path / "upgrade.xml"
    path.write_bytes(KOREAN_ROW)
    korean = new_prefix(display, locale="ko_KR.UTF-8")

    def preview(prefix, name, *option):
        picture = tmp_path / (name + ".png")
        out = judge.check(prefix, path, *option, preview=picture)
        assert out.returncode == 1, out
        return read_picture(str(picture))

    try:
        added = preview(korean, "links-added", "--codepage", "949")
        # The links were there for the run alone.
        for face in ("Arial", "Liberation Sans"):
            assert Registry(korean).get(SYSTEM_LINK, face) is None
        # What the window on a Korean screen shows (the preview of the
        # Korean row is that window, pixel for pixel).
        link_arial_to_hangul(Registry(korean))
        korean_window = preview(korean, "links-there", "--codepage", "949")
    finally:
        korean.close()
    assert differences(added, korean_window) == (0, 0)

    here = preview(wine, "949-here", "--codepage", "949")
    for face in ("Arial", "Liberation Sans"):
        assert registry.get(SYSTEM_LINK, face) is None
    assert differences(here.crop(*LINES), korean_window.crop(*LINES)) == (0, 0)
    # The captions: the same characters, drawn by Wine a little apart in a
    # process of another code page; the rest of the window is the same.
    count, _ = differences(here, korean_window)
    assert count == differences(here.crop(*CAPTIONS), korean_window.crop(*CAPTIONS))[0]
    assert count < 0.1 * (CAPTIONS[2] - CAPTIONS[0]) * (CAPTIONS[3] - CAPTIONS[1])
    # In code page 1252 the same bytes are other characters.
    latin = preview(wine, "1252-here")
    assert differences(latin.crop(*LINES), korean_window.crop(*LINES))[0] > 100


def test_the_readme_picture_is_the_sample_manifests_window(wine, tmp_path):
    picture = tmp_path / "preview.png"
    out = judge.check(wine, SAMPLE, preview=picture)
    assert out.returncode == 0, out
    assert differences(read_picture(str(picture)), read_picture(README_PICTURE)) == (0, 0)


@pytest.mark.own_prefix
def test_the_preview_shows_no_focus_cue_where_the_publisher_has_keyboard_cues_always_on(wine, registry, tmp_path):
    # Windows' setting to underline access keys always, as Wine has it out of
    # the box: the notifier then marks its focus from the start, the preview
    # still shows the window as users first see it.
    registry.set(r"HKCU\Control Panel\Desktop", "UserPreferencesMask", REG_BINARY, bytes.fromhex("3000008012000000"))
    picture = tmp_path / "preview.png"
    out = judge.check(wine, SAMPLE, preview=picture)
    assert out.returncode == 0, out
    assert differences(read_picture(str(picture)), read_picture(README_PICTURE)) == (0, 0)


def test_the_judge_draws_only_into_the_file_it_is_given_and_makes_none(wine, tmp_path):
    # The tool makes the picture's file and takes it away on Ctrl-C: a
    # judge that outlives it must not make it again.
    missing = tmp_path / "gone.png"
    out = judge.check(wine, SAMPLE, preview=missing, make_preview=False)
    assert (out.returncode, out.lines, out.said) == (2, [],
                                                     ["manifest-check: cannot write the preview: File not found."])
    assert not missing.exists()
    # What the file held is gone: the picture is the whole of it.
    old = tmp_path / "old.png"
    old.write_bytes(b"\x89PNG\r\n\x1a\n" + b"an older, longer picture" * 1000)
    out = judge.check(wine, SAMPLE, preview=old)
    assert out.returncode == 0 and out.report.preview, out
    assert differences(read_picture(str(old)), read_picture(README_PICTURE)) == (0, 0)
    assert read(old).endswith(b"IEND\xaeB`\x82")


def listing(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder) for d, dirs, files in os.walk(folder)
                  for n in dirs + files)


@pytest.mark.wine
@pytest.mark.parametrize("text", [b"", b"<html><body>503 Service Unavailable</body></html>",
                                  b"<ORDER><VERSION><INT>1</INT></VERSION>"],
                         ids=["empty file", "no ORDER", "text the reader refuses"])
def test_a_manifest_the_notifier_never_shows_writes_no_picture(tmp_path, text):
    (tmp_path / "upgrade.xml").write_bytes(text)
    code, lines, said = manifest_check("upgrade.xml", "--preview", "preview.png", cwd=tmp_path)
    assert (code, said) == (1, []), lines
    assert "shows: nothing" in lines and "preview: none written, the notifier shows no window for this" in lines
    assert listing(tmp_path) == ["upgrade.xml"]


def snapshot(folder):
    """Each name in the folder, with a file's bytes, mode, owner and group."""
    seen = {}
    for name in listing(folder):
        path = os.path.join(folder, name)
        st = os.lstat(path)
        seen[name] = (st.st_mode, st.st_uid, st.st_gid,
                      os.readlink(path) if os.path.islink(path) else read(path) if os.path.isfile(path) else None)
    return seen


# name -> arguments after the manifest's name (None: no manifest), in the
# publisher's folder, where upgrade.xml is the manifest, current.xml a link
# to it, served.xml a second name of it, key.pem a public key and notes.txt a
# file of another kind.
BAD_INPUT = [
    pytest.param(["--preview", "missing/preview.png"], id="a folder that does not exist"),
    pytest.param(["--preview", "taken"], id="a folder in the picture's place"),
    pytest.param(["--preview"], id="--preview without its file"),
    pytest.param(["--preview", "a.png", "--preview", "b.png"], id="--preview twice"),
    pytest.param(["--preveiw", "preview.png"], id="an unknown option"),
    pytest.param(None, id="no manifest"),
    pytest.param(["upgrade.xml", "--preview", "preview.png"], id="two manifests"),
    # An input is never the output, however it is named.
    pytest.param(["--preview", "upgrade.xml"], id="the manifest itself"),
    pytest.param(["--preview", "current.xml"], id="the manifest through a link"),
    pytest.param(["--preview", "served.xml"], id="the manifest by a second name"),
    pytest.param(["--preview", "upgrade.xml", "--force"], id="the manifest, even with --force"),
    pytest.param(["--key", "key.pem", "--preview", "key.pem"], id="the key"),
    pytest.param(["--preview", "notes.txt"], id="a file that is no PNG"),
    # Refused by the judge, after the picture's file was made aside.
    pytest.param(["--codepage", "65001", "--preview", "preview.png"], id="a code page Windows has not",
                 marks=pytest.mark.wine),
]


def publisher_folder(tmp_path):
    (tmp_path / "upgrade.xml").write_bytes(read(SAMPLE))
    (tmp_path / "current.xml").symlink_to("upgrade.xml")
    os.link(tmp_path / "upgrade.xml", tmp_path / "served.xml")
    (tmp_path / "taken").mkdir()
    (tmp_path / "notes.txt").write_bytes(b"mirror list, 2026\n")
    subprocess.run(["bash", "-c", "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 | "
                    "openssl pkey -pubout -out key.pem"], cwd=str(tmp_path), check=True, capture_output=True)
    for name in ("upgrade.xml", "notes.txt", "key.pem"):
        os.chown(tmp_path / name, 0, grp.getgrnam("www-data").gr_gid)
        os.chmod(tmp_path / name, 0o640)


@pytest.mark.parametrize("after", BAD_INPUT)
def test_bad_input_is_one_line_and_writes_nothing(tmp_path, after):
    publisher_folder(tmp_path)
    before = snapshot(tmp_path)
    args = ["upgrade.xml"] + after if after is not None else ["--preview", "preview.png"]
    code, lines, said = manifest_check(*args, cwd=tmp_path)
    assert (code, lines, len(said)) == (2, [], 1), said
    assert snapshot(tmp_path) == before
    if tuple(after or ()) in SAYS:
        assert said == [SAYS[tuple(after)]]


# What some of them say, in the words a publisher reads.
SAYS = {
    ("--preview", "missing/preview.png"):
        "manifest-check: --preview missing/preview.png: cannot write in missing: No such file or directory",
    ("--preview", "taken"): "manifest-check: --preview taken: is a folder",
    ("--preview", "upgrade.xml"): "manifest-check: --preview upgrade.xml: is the manifest, an input; nothing was "
                                  "written",
    ("--key", "key.pem", "--preview", "key.pem"): "manifest-check: --preview key.pem: is a key file, an input; "
                                                  "nothing was written",
    ("--preview", "notes.txt"): "manifest-check: --preview notes.txt: is not a PNG; --force writes over it",
}


@pytest.mark.wine
def test_force_replaces_a_file_of_another_kind_and_nothing_else(tmp_path):
    publisher_folder(tmp_path)
    before = snapshot(tmp_path)
    code, lines, said = manifest_check("upgrade.xml", "--preview", "notes.txt", "--force", cwd=tmp_path)
    assert (code, said) == (0, []), lines
    assert "preview: notes.txt" in lines
    assert differences(read_picture(str(tmp_path / "notes.txt")), read_picture(README_PICTURE)) == (0, 0)
    # The picture keeps the replaced file's mode, owner and group.
    after = snapshot(tmp_path)
    assert after["notes.txt"][:3] == before["notes.txt"][:3]
    del before["notes.txt"], after["notes.txt"]
    assert after == before
