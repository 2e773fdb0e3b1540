"""The notifier for Korean users: the system's ANSI code page is 949, and
the manifest's display version and site names are in EUC-KR."""
import os

import pytest

from harness import paths
from harness.window_info import child
from notifier import MANIFEST_PATH, Run, manifest

DISPLAY = "코덱 팩 12.1".encode("euc-kr")
SITES = ("주 서버".encode("euc-kr"), "유럽 미러".encode("euc-kr"))


SYSTEM_LINK = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink"
REG_MULTI_SZ = 7


@pytest.mark.locale("ko_KR.UTF-8")
def test_euc_kr_manifest_under_code_page_949(wine, server, screen, registry):
    # As Korean Windows links Arial to a Hangul font, so does this prefix.
    for face in ("Arial", "Liberation Sans"):
        registry.set(SYSTEM_LINK, face, REG_MULTI_SZ, b"NanumGothic.ttf,NanumGothic\0\0")
    server.answer(MANIFEST_PATH, manifest(display=DISPLAY, sites=[(name, b"http://a.example/") for name in SITES]))
    screen.move(1000, 900)
    run = Run(wine)
    assert run.outcome() == "shown"
    run.ready(screen)
    assert run.window["acp"] == 949
    # The inspector reads the captions back in the same code page, byte for byte.
    for control_id, name in zip((1025, 1026), SITES):
        assert child(run.window, control_id)["text"].encode("latin-1") == name
    # What the user sees, for a person to look at.
    screen.shot().crop(0, 0, 430, 254).save(os.path.join(paths.BUILD, "korean-window.png"))
