"""The registry of a test's prefix, read and written byte for byte."""
import json

from . import paths

REG_SZ = 1
REG_EXPAND_SZ = 2
REG_BINARY = 3
REG_DWORD = 4


class Registry:
    def __init__(self, wine):
        self.wine = wine
        self.tool = paths.exe("regtool")

    def _call(self, *args):
        out = self.wine.run(self.tool, *args, timeout=60)
        text = out.stdout.decode("latin-1").strip()
        if not text.startswith("{"):
            raise RuntimeError("regtool %s: %s %s" % (args, text, out.stderr.decode(errors="replace")))
        return json.loads(text)

    def get(self, key, value):
        """(type, bytes) of a value, or None when it cannot be read."""
        answer = self._call("get", key, value)
        if answer["result"] != 0:
            return None
        return answer["type"], bytes.fromhex(answer["hex"])

    def get_text(self, key, value):
        """The text of a string value without its terminating zero, or None."""
        got = self.get(key, value)
        if got is None or got[0] not in (REG_SZ, REG_EXPAND_SZ):
            return None
        data = got[1]
        return data[:-1] if data.endswith(b"\0") else data

    def set(self, key, value, kind, data):
        answer = self._call("set", key, value, str(kind), bytes(data).hex())
        if answer["result"] != 0:
            raise RuntimeError("cannot write %s\\%s: %s" % (key, value, answer["result"]))

    def set_text(self, key, value, text, kind=REG_SZ):
        """A string value with its terminating zero, as programs store them."""
        if isinstance(text, str):
            text = text.encode("latin-1")
        self.set(key, value, kind, text + b"\0")

    def set_dword(self, key, value, number):
        self.set(key, value, REG_DWORD, int(number).to_bytes(4, "little"))

    def delete_value(self, key, value):
        return self._call("delete", key, value)["result"]

    def delete_key(self, key):
        return self._call("delete", key)["result"]

    def exists(self, key):
        return self._call("exists", key)["result"] == 0

    def make_read_only(self, key):
        """A read-only DACL: opening the key for writing then fails with 5."""
        answer = self._call("readonly", key)
        if answer["result"] != 0:
            raise RuntimeError("cannot protect %s: %s" % (key, answer["result"]))
