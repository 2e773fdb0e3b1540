"""The notifier for Japanese users: the system's ANSI code page is 932
(Shift JIS), whose trail bytes run from 0x40 to 0xFC and so can be "]"."""
import pytest

from harness.window_info import child
from notifier import MANIFEST_PATH, Run, manifest

# "望" is 96 5D: read byte by byte, its trail byte and the "]>" after it
# would end the CDATA section in the middle of the character.
DISPLAY = "コーデック 12.1 望]>".encode("cp932")
SITE = "主サーバー".encode("cp932")


@pytest.mark.locale("ja_JP.UTF-8")
def test_a_cdata_display_in_shift_jis_is_read_whole_under_code_page_932(wine, server, screen):
    assert DISPLAY.endswith(b"\x96]]>")
    server.answer(MANIFEST_PATH, manifest(display=b"<![CDATA[" + DISPLAY + b"]]>",
                                          sites=[(SITE, b"http://a.example/")]))
    screen.move(1000, 900)
    run = Run(wine)
    assert run.outcome() == "shown"
    run.ready(screen)
    assert run.window["acp"] == 932
    # The inspector reads the texts back in the same code page, byte for byte.
    assert child(run.window, 1003)["text"].encode("latin-1") == b"Zelmo RezuvIrad " + DISPLAY + b" is released."
    assert child(run.window, 1025)["text"].encode("latin-1") == SITE
