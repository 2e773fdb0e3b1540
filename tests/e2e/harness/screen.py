"""Real input through the X server, screenshots of it, and the windows it
maps."""
import ctypes
import os
import select
import shutil
import struct
import subprocess
import threading
import time

from .process import until


def _need(tool):
    if not shutil.which(tool):
        raise RuntimeError("%s is missing: run scripts/bootstrap" % tool)


class Image:
    """An RGB screenshot with a pixel reader."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel %d, %d outside %d x %d" % (x, y, self.width, self.height))
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, left, top, right, bottom):
        left, top = max(left, 0), max(top, 0)
        right, bottom = min(right, self.width), min(bottom, self.height)
        rows = [self.data[(y * self.width + left) * 3:(y * self.width + right) * 3] for y in range(top, bottom)]
        return Image(right - left, bottom - top, b"".join(rows))

    def colours(self, left, top, right, bottom):
        """The set of colours in a region."""
        return {self.pixel(x, y) for y in range(top, bottom) for x in range(left, right)}

    def save(self, path):
        ppm = b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data
        subprocess.run(["convert", "ppm:-", path], input=ppm, check=True, timeout=30)


def read_picture(path):
    """A picture file (PNG ...) as an Image."""
    out = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, timeout=30)
    if out.returncode != 0:
        raise RuntimeError("cannot read %s: %s" % (path, out.stderr.decode(errors="replace")))
    return parse_ppm(out.stdout)


def differences(a, b):
    """(pixels that differ, largest difference of one channel) of two
    pictures of the same size."""
    if (a.width, a.height) != (b.width, b.height):
        raise ValueError("%d x %d against %d x %d" % (a.width, a.height, b.width, b.height))
    count = largest = 0
    for i in range(0, len(a.data), 3):
        if a.data[i:i + 3] != b.data[i:i + 3]:
            count += 1
            largest = max(largest, *(abs(p - q) for p, q in zip(a.data[i:i + 3], b.data[i:i + 3])))
    return count, largest


class MapWatch:
    """Top-level windows as the X server maps them: (time, width, height) of
    each map, the time taken as the event arrives."""

    CREATE, MAP, CONFIGURE = 16, 19, 22

    class Event(ctypes.Union):
        _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]

    def __init__(self, display):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        for name in ("XPending", "XSync", "XCloseDisplay"):
            getattr(x, name).argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if name == "XSync" else [])
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self._x = x
        self._dpy = x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise RuntimeError("cannot open X display %s" % display)
        substructure_notify = 1 << 19
        x.XSelectInput(self._dpy, x.XDefaultRootWindow(self._dpy), substructure_notify)
        # Watching from here on: the server has taken the selection.
        x.XSync(self._dpy, 0)
        self._seen = []
        self._arrived = threading.Condition()
        self._sizes = {}
        self._stop = False
        self._thread = threading.Thread(target=self._loop, daemon=True)
        self._thread.start()

    def _loop(self):
        event = self.Event()
        head = 4 * ctypes.sizeof(ctypes.c_long)  # type, serial, send_event, display
        fd = self._x.XConnectionNumber(self._dpy)
        while not self._stop:
            select.select([fd], [], [], 0.1)
            while self._x.XPending(self._dpy):
                self._x.XNextEvent(self._dpy, ctypes.byref(event))
                now = time.perf_counter()
                raw = bytes(event)
                # Then the parent (or event) window and the window itself.
                window = struct.unpack_from("LL", raw, head)[1]
                if event.type in (self.CREATE, self.CONFIGURE):
                    width, height = struct.unpack_from("iiii", raw, head + 2 * ctypes.sizeof(ctypes.c_long))[2:]
                    self._sizes[window] = (width, height)
                elif event.type == self.MAP:
                    with self._arrived:
                        self._seen.append((now, *self._sizes.get(window, (0, 0))))
                        self._arrived.notify_all()

    def maps(self):
        """Every map not yet taken, in order."""
        with self._arrived:
            return list(self._seen)

    def drain(self):
        with self._arrived:
            self._seen.clear()

    def wait_for(self, width, deadline):
        """The time the first map of a window of that width arrived, taking it
        and every map before it; None by the deadline (perf_counter)."""
        with self._arrived:
            while True:
                for i, (when, w, _) in enumerate(self._seen):
                    if w == width:
                        del self._seen[:i + 1]
                        return when
                del self._seen[:]
                left = deadline - time.perf_counter()
                if left <= 0 or not self._arrived.wait(left):
                    return None

    def close(self):
        self._stop = True
        self._thread.join()
        self._x.XCloseDisplay(self._dpy)


def parse_ppm(raw):
    """Binary PPM (P6), 8 bits per channel."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        if raw[pos:pos + 1] == b"#":
            pos = raw.index(b"\n", pos) + 1
            continue
        end = pos
        while not raw[end:end + 1].isspace():
            end += 1
        fields.append(raw[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pos += 1
    return Image(width, height, raw[pos:pos + width * height * 3])


def read_bmp(path):
    """A 24-bit BMP file, bottom-up as the artwork script writes them."""
    with open(path, "rb") as f:
        raw = f.read()
    offset, = struct.unpack_from("<I", raw, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", raw, 18)
    if raw[:2] != b"BM" or bits != 24 or height <= 0:
        raise ValueError("%s: not a bottom-up 24-bit BMP" % path)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        line = raw[offset + y * stride:offset + y * stride + width * 3]
        rows.append(b"".join(line[x:x + 3][::-1] for x in range(0, width * 3, 3)))  # BGR to RGB
    return Image(width, height, b"".join(rows))


class Screen:
    def __init__(self, display):
        self.display = display
        _need("xdotool")
        _need("import")

    def _env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        return env

    def xdotool(self, *args):
        out = subprocess.run(["xdotool", *map(str, args)], env=self._env(), capture_output=True, timeout=20)
        if out.returncode != 0:
            raise RuntimeError("xdotool %s: %s" % (" ".join(map(str, args)), out.stderr.decode(errors="replace")))
        return out.stdout.decode()

    def move(self, x, y):
        self.xdotool("mousemove", int(x), int(y))
        time.sleep(0.05)

    def press(self, button=1):
        self.xdotool("mousedown", button)
        time.sleep(0.05)

    def release(self, button=1):
        self.xdotool("mouseup", button)
        time.sleep(0.05)

    def click(self, x, y, button=1, repeat=1):
        self.move(x, y)
        self.xdotool("click", "--repeat", repeat, "--delay", 80, button)
        time.sleep(0.05)

    def drag(self, start, end, steps=5):
        self.move(*start)
        self.press()
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        self.release()

    def key(self, *names):
        self.xdotool("key", "--delay", 50, *names)
        time.sleep(0.05)

    def focus_title(self):
        """The title of the window that has the X server's input focus."""
        out = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=self._env(),
                             capture_output=True, timeout=20)
        return out.stdout.decode("latin-1").rstrip("\n") if out.returncode == 0 else None

    def wait_focus(self, title, timeout=20):
        """Waits, bounded, until the X server's input focus is on the window
        of that title: keys typed before it go to no window and are lost.
        Wine gives an unmanaged window the focus some time after showing it,
        later still where qemu runs the program."""
        if not until(lambda: self.focus_title() == title, timeout):
            raise TimeoutError("the X input focus never reached %r" % title)

    def key_down(self, name):
        self.xdotool("keydown", name)

    def key_up(self, name):
        self.xdotool("keyup", name)

    def release_all(self):
        """Lets go of every button and modifier, so one failed test cannot
        leave a held key or button to the next."""
        for button in (1, 2, 3):
            self.xdotool("mouseup", button)
        self.xdotool("keyup", "shift", "ctrl", "alt", "super")

    def shot(self):
        out = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], env=self._env(),
                             capture_output=True, timeout=30)
        if out.returncode != 0:
            raise RuntimeError("screenshot failed: %s" % out.stderr.decode(errors="replace"))
        return parse_ppm(out.stdout)

    def shot_rect(self, rect):
        """A window's rectangle [left, top, right, bottom] in screen pixels."""
        return self.shot().crop(*rect)
