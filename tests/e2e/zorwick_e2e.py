"""The driver of the end-to-end tests: the real zorwick binary on a private
virtual X display, driven from outside and read back from the screen and
from the files it writes. Python's standard library only, and the real X
tools (Xvfb, xdotool, xwd, xwininfo).

A test is a function of a `Test`, run by `main`:

    def test(t):
        t.start_x()
        z = t.start(t.copy(e2e.DEMO, "work.fmp"))
        win = z.window()
        win.key("Escape", seen=e2e.PRESS)
        ...
    e2e.main(test)

Nothing here sleeps where it can wait: every wait has a deadline and says
what it waited for when it runs out, the whole test has a watchdog, and
everything started is ended and removed on the way out, whatever happens.
A check that cannot run (a missing tool or file) fails; nothing is skipped.

Input and what the program has seen of it: zorwick started here appends a
line to its input trace (ZORWICK_INPUT_TRACE) for every change of key[],
mouse_b or the pointer that one of its own polls sees, and a line when it
next polls after that. The input calls send one event at a time and wait
until the program has seen it and gone on from it before they send the next,
so a press and the moves after it reach the program in order, each at its
place, each acted on.
Allegro's GUI (alerts, dialogs, the file and mode selectors) reads the input
itself and leaves no line: keys sent there are buffered by Allegro and need
no confirmation (`seen=NOTHING`), and `gui_click` holds the button until the
window shows the press.

E2E_TIMEOUT sets the watchdog's seconds, E2E_KEEP=1 keeps a failed test's
folder (the program's output and trace, the last picture waited on), and
E2E_DEBUG=1 logs every input sent.
"""

import array
import ctypes
import ctypes
import ctypes.util
import hashlib
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SOURCE_DIR = os.environ.get("ZORWICK_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
BINARY_DIR = os.environ.get("ZORWICK_BINARY_DIR") or os.path.join(SOURCE_DIR, "build")
ZORWICK = os.environ.get("ZORWICK") or os.path.join(BINARY_DIR, "zorwick")
ZORWICK_TOOL = os.environ.get("ZORWICK_TOOL") or os.path.join(BINARY_DIR, "zorwick-tool")
MAP_CELLS = os.path.join(BINARY_DIR, "map_cells")
DEMO = os.path.join(SOURCE_DIR, "examples", "demo.fmp")
SCREENS_DIR = os.environ.get("ZORWICK_SCREENS_DIR")  # pictures for the user guide

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# Which screen of the program is up on a 640 x 480 window, told by a few
# pixels ((x, y), colour), white paper or black ink and cleared screen. The
# map editor's wide panel starts with a white box at (10, 452), where the
# other screens are black; the anim editor's CUT box is white at (1, 466) and
# nothing is drawn at (600, 470), where the frame editor has its white Done
# box; the block editor's top bar is white at (300, 5); the block properties
# dialog (its 320 x 200 layout centred, corner at (160, 140)) is white at
# (165, 250), left of the preview, where the graphic picker draws nothing.
SCREENS = {
    "map": [((10, 452), WHITE)],
    "anims": [((1, 466), WHITE), ((600, 470), BLACK), ((10, 452), BLACK)],
    "frames": [((600, 470), WHITE), ((10, 452), BLACK)],
    "preview": [((10, 452), BLACK)],
    "blocks": [((300, 5), WHITE), ((10, 452), BLACK), ((165, 250), BLACK)],
    "block properties": [((165, 250), WHITE), ((10, 452), BLACK)],
    "graphic picker": [((165, 250), BLACK), ((10, 470), BLACK)],
}

# How far the input calls wait for the program to see an event, and after
# how long a move that was not seen is made again.
SEEN_SECONDS = 10
MOVE_AGAIN_SECONDS = 1


class Failure(Exception):
    """A check that failed; `main` reports it and the test fails."""


def fail(text):
    raise Failure(text)


class FolderChanges:
    """What changes in the folders the tests watch (the test's own folder
    and every folder made in it, where the program writes its trace, its
    output and the files it saves), as Linux's inotify tells it: a wait on a
    file sleeps until something there changes instead of looking again and
    again."""

    _MASK = 0x2 | 0x4 | 0x8 | 0x40 | 0x80 | 0x100 | 0x200  # modify attrib close-write moved create delete

    def __init__(self):
        self._libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
        self._fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._fd < 0:
            fail(f"inotify: {os.strerror(ctypes.get_errno())}")
        self._trees, self._watched = set(), set()

    def _add(self, folder):
        if folder in self._watched:
            return False
        if self._libc.inotify_add_watch(self._fd, os.fsencode(folder), self._MASK) < 0:
            if ctypes.get_errno() == 2:  # gone again before it could be watched
                return False
            fail(f"cannot watch {folder}: {os.strerror(ctypes.get_errno())}")
        self._watched.add(folder)
        return True

    def watch(self, folder, tree=False):
        """Watches the folder, and with `tree` every folder made in it too."""
        folder = os.path.abspath(folder)
        if tree:
            self._trees.add(folder)
        self._add(folder)

    def wait(self, deadline):
        """Returns once a watched folder has changed since the last call, or
        at the deadline. A folder made in a watched tree since is watched
        from now on, and the call then returns at once: what the caller looks
        for may have been written there before the watch began."""
        added = False
        for root in list(self._trees):
            for folder, _subfolders, _files in os.walk(root):
                added = self._add(folder) or added
        left = deadline - time.monotonic()
        if left > 0 and not added:
            select.select([self._fd], [], [], left)
        try:
            while os.read(self._fd, 65536):
                pass
        except BlockingIOError:
            pass


_folder_changes = None


def folder_changes():
    global _folder_changes
    if _folder_changes is None:
        _folder_changes = FolderChanges()
    return _folder_changes


def wait_until(check, what, seconds=15, asks_x=False):
    """Calls `check` until it returns something true, and returns that; fails
    with `what` after `seconds`. A check of files looks again each time a
    file of a watched folder (folder_changes) changes; a check that asks the
    X server (a round trip each: a picture, the pointer, the focus) is made
    again at once."""
    deadline = time.monotonic() + seconds
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() >= deadline:
            fail(f"waited {seconds}s for {what}")
        if not asks_x:
            folder_changes().wait(deadline)


def wait_for_file(path, what=None, seconds=15, min_size=1):
    """Waits until a file exists and holds at least `min_size` bytes (0: it
    only exists)."""
    def there():
        try:
            return os.path.getsize(path) >= min_size
        except OSError:
            return False
    folder_changes().watch(os.path.dirname(os.path.abspath(path)))
    wait_until(there, what or f"{os.path.basename(path)} to be written", seconds)


def require_tools(*names):
    for name in names:
        if not shutil.which(name):
            fail(f"needs {name}, which is not installed")


def require_file(path):
    if not os.path.isfile(path):
        fail(f"needs {path}, which does not exist")
    return path


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def run_command(args, what=None, cwd=None, env=None, timeout=120, check=True, binary=False):
    """Runs a command to its end, its output captured as text (as bytes with
    `binary`); fails with its standard error unless it ends with status 0 (or
    `check` is false)."""
    what = what or " ".join(os.path.basename(str(a)) if i == 0 else str(a)
                            for i, a in enumerate(args))
    try:
        text = {} if binary else {"text": True, "errors": "replace"}
        done = subprocess.run([str(a) for a in args], cwd=cwd, env=env, capture_output=True,
                              timeout=timeout, **text)
    except subprocess.TimeoutExpired:
        fail(f"{what} did not end within {timeout}s")
    if check and done.returncode != 0:
        stderr = done.stderr.decode(errors="replace") if binary else done.stderr
        fail(f"{what} ended with status {done.returncode}: {stderr.strip()}")
    return done


def log(text):
    print(f"[{_test_name()}] {text}", file=sys.stderr, flush=True)


def _test_name():
    return os.path.splitext(os.path.basename(sys.argv[0]))[0]


# --- pictures -----------------------------------------------------------------


class Picture:
    """An RGB picture, one 0xRRGGBB number a pixel, top row first."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @staticmethod
    def from_xwd(data):
        """Reads xwd's output of a TrueColor window of 8 bits a channel."""
        if len(data) < 100:
            fail(f"xwd wrote {len(data)} bytes, not a picture")
        (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
         _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual_class, red_mask,
         green_mask, blue_mask, _bits_per_rgb, _entries, ncolours) = struct.unpack(
            ">20I", data[:80])
        if (pixmap_format, bits_per_pixel, red_mask, green_mask, blue_mask) != (
                2, 32, 0xFF0000, 0xFF00, 0xFF):
            fail("the window is not 32-bit TrueColor: format %d, %d bits, masks %x %x %x" % (
                pixmap_format, bits_per_pixel, red_mask, green_mask, blue_mask))
        at = header_size + 12 * ncolours
        if len(data) < at + height * bytes_per_line:
            fail(f"xwd wrote a cut picture ({len(data)} bytes)")
        if bytes_per_line == 4 * width:
            raw = bytearray(data[at:at + height * bytes_per_line])
        else:
            raw = bytearray().join(data[at + y * bytes_per_line:at + y * bytes_per_line + 4 * width]
                                   for y in range(height))
        raw[3 if byte_order == 0 else 0::4] = bytes(width * height)  # the unused top byte
        pixels = array.array("I")
        if pixels.itemsize != 4:
            fail("no 32-bit unsigned array type")
        pixels.frombytes(raw)
        if (byte_order == 1) != (sys.byteorder == "big"):
            pixels.byteswap()
        return Picture(width, height, pixels)

    def __eq__(self, other):
        return (isinstance(other, Picture) and (self.width, self.height) ==
                (other.width, other.height) and self.pixels == other.pixels)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            fail(f"({x}, {y}) is outside the {self.width} x {self.height} picture")
        p = self.pixels[y * self.width + x]
        return (p >> 16, p >> 8 & 255, p & 255)

    def count(self, rgb):
        """How many pixels have the colour."""
        r, g, b = rgb
        return self.pixels.count(r << 16 | g << 8 | b)

    def crop(self, left, top, width, height):
        if left < 0 or top < 0 or left + width > self.width or top + height > self.height:
            fail(f"the area {width} x {height} at ({left}, {top}) is outside the picture")
        pixels = array.array("I")
        for y in range(top, top + height):
            start = y * self.width + left
            pixels.extend(self.pixels[start:start + width])
        return Picture(width, height, pixels)

    def matches(self, pixels):
        """True when every ((x, y), rgb) of the table holds."""
        return all(self.pixel(x, y) == rgb for (x, y), rgb in pixels)

    def save_png(self, path):
        pixels = array.array("I", self.pixels)
        if sys.byteorder == "big":
            pixels.byteswap()
        bgr0 = pixels.tobytes()  # blue, green, red, 0 a pixel
        rgb = bytearray(3 * len(pixels))
        for k in range(3):
            rgb[k::3] = bgr0[2 - k::4]
        line = 3 * self.width
        rows = b"".join(b"\0" + rgb[y * line:(y + 1) * line]  # no filter
                        for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)  # 8-bit RGB
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# --- map files ------------------------------------------------------------------


class MapFile:
    """A map file as written: FORM, its length, FMAP, then named chunks, each
    with a big-endian length; the fields inside the chunks are little-endian."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        if self.data[:4] != b"FORM" or self.data[8:12] != b"FMAP":
            fail(f"{path} is not a map file")
        self.chunks = {}  # name -> (offset of the data in the file, size)
        at = 12
        while at + 8 <= len(self.data):
            name = self.data[at:at + 4].decode("latin-1")
            size = struct.unpack(">I", self.data[at + 4:at + 8])[0]
            if at + 8 + size > len(self.data):
                fail(f"the {name} chunk of {path} runs past the end of the file")
            self.chunks.setdefault(name, (at + 8, size))
            at += 8 + size

    @staticmethod
    def complete(path):
        """True once a map file is written out whole: its big-endian length at
        offset 4 counts every byte after it."""
        try:
            with open(path, "rb") as f:
                head = f.read(12)
                size = os.fstat(f.fileno()).st_size
        except OSError:
            return False
        return len(head) == 12 and struct.unpack(">I", head[4:8])[0] == size - 8

    def has(self, name):
        return name in self.chunks

    def offset(self, name):
        if name not in self.chunks:
            fail(f"no {name} chunk in {self.path}")
        return self.chunks[name][0]

    def chunk(self, name):
        at = self.offset(name)
        return self.data[at:at + self.chunks[name][1]]

    def _field(self, form, name, at):
        body = self.chunk(name)
        size = struct.calcsize(form)
        if at < 0 or at + size > len(body):
            fail(f"{name} of {self.path} has no field at {at}")
        return struct.unpack(form, body[at:at + size])[0]

    def u16(self, name, at):
        return self._field("<H", name, at)

    def i16(self, name, at):
        return self._field("<h", name, at)

    def i32(self, name, at):
        return self._field("<i", name, at)

    # The map header's fields.
    width = property(lambda self: self.i16("MPHD", 4))
    height = property(lambda self: self.i16("MPHD", 6))
    block_width = property(lambda self: self.i16("MPHD", 12))
    block_height = property(lambda self: self.i16("MPHD", 14))
    depth = property(lambda self: self.i16("MPHD", 16))
    block_count = property(lambda self: self.u16("MPHD", 20))
    graphic_count = property(lambda self: self.u16("MPHD", 22))

    def cells(self, layer=0):
        """The cells of a layer (BODY, LYR1, ...), row by row."""
        body = self.chunk("BODY" if layer == 0 else f"LYR{layer}")
        return struct.unpack(f"<{len(body) // 2}h", body)


def map_with(path, out, name, at, form, value):
    """Copies a map file to `out` with one field of a chunk changed."""
    m = MapFile(path)
    data = bytearray(m.data)
    struct.pack_into(form, data, m.offset(name) + at, value)
    with open(out, "wb") as f:
        f.write(data)
    return out


# --- the display and the programs -------------------------------------------------


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_the_test():
    """Run in a child before it starts: the kernel kills it when the test's
    process ends, even by SIGKILL, which leaves no cleanup to run."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def xdotool(*args, what=None, timeout=10):
    if os.environ.get("E2E_DEBUG"):  # every input sent, with the time it was sent
        log(f"{time.monotonic():.3f} xdotool {args}")
    return run_command(["xdotool", *args], what=what or "xdotool " + " ".join(map(str, args)),
                       timeout=timeout).stdout


# Allegro's scancodes of the keys the tests press, by their X names.
SCANCODES = {
    **{chr(ord("a") + i): 1 + i for i in range(26)},
    **{str(i): 27 + i for i in range(10)},
    **{f"F{i}": 46 + i for i in range(1, 13)},
    "Escape": 59, "minus": 61, "BackSpace": 63, "Tab": 64, "Return": 67, "comma": 72,
    "period": 73, "slash": 74, "space": 75, "Delete": 77, "Home": 78, "End": 79, "Left": 82,
    "Right": 83, "Up": 84, "Down": 85, "shift": 115, "ctrl": 117, "alt": 119,
}

# How far the program must have seen a key or a button before the next event
# is sent: its release (the program's own screens, which act on the press and
# wait for the release), its press only (a press that opens Allegro's GUI,
# which reads the release itself), or nothing (Allegro's GUI).
RELEASE, PRESS, NOTHING = "release", "press", "nothing"

BUTTON_BITS = {1: 1, 3: 2, 2: 4}  # xdotool's button numbers, Allegro's mouse_b bits


class Trace:
    """The program's input trace, read as it grows."""

    def __init__(self, path):
        self.path = path
        self.lines = []
        self._pos = 0
        self._partial = b""

    def _read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self._pos)
                data = f.read()
        except FileNotFoundError:
            return
        self._pos += len(data)
        *whole, self._partial = (self._partial + data).split(b"\n")
        self.lines.extend(line.decode().split() for line in whole)

    def mark(self):
        """Where the lines of the events sent from now on will start."""
        self._read()
        return len(self.lines)

    def pointer(self):
        """The last pointer position and buttons a poll saw, or None."""
        self._read()
        for line in reversed(self.lines):
            if line[0] == "mouse":
                return tuple(int(v) for v in line[1:])
        return None

    def wait(self, since, match, what, program, seconds=SEEN_SECONDS):
        """Waits for a line from `since` on for which `match` is true, and
        returns its index and the line."""
        def found():
            self._read()
            for i in range(since, len(self.lines)):
                if match(self.lines[i]):
                    return i, self.lines[i]
            if not program.running():
                fail(f"zorwick ended while the test waited for it to see {what}")
            return None
        return wait_until(found, f"zorwick to see {what}", seconds)

    def wait_went_on(self, seen, what, program, seconds=SEEN_SECONDS):
        """Waits for the poll after the line at index `seen`: the program has
        done what it does with that input and come back for more."""
        self.wait(seen + 1, lambda line: line == ["poll"], f"{what} and go on", program, seconds)


class Program:
    """A run of the real program, its output in files of the test's folder."""

    def __init__(self, test, args, cwd, env, number):
        self.test = test
        self.args = [str(a) for a in args]
        stem = os.path.join(test.dir, f"run{number}")
        self.stdout_path, self.stderr_path = stem + ".stdout", stem + ".stderr"
        self.trace = Trace(stem + ".trace")
        env = dict(env, ZORWICK_INPUT_TRACE=self.trace.path)
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([ZORWICK, *self.args], cwd=cwd, env=env,
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                            preexec_fn=_die_with_the_test)
        self.status = None
        self.pointer_at = None  # where the last move sent put the X pointer

    def running(self):
        return self.process.poll() is None

    @property
    def stdout(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    @property
    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_exit(self, seconds=20):
        """Waits for the program to end and returns its exit status."""
        try:
            self.status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            fail(f"zorwick did not end within {seconds}s")
        return self.status

    def expect_exit(self, status=0, stdout=None, seconds=20):
        """Waits for the end; fails unless the status (and, if given, the
        whole standard output) is the one expected."""
        got = self.wait_exit(seconds)
        if got != status:
            fail(f"exit status was {got}, expected {status}")
        if stdout is not None and self.stdout != stdout:
            fail(f"standard output was {self.stdout!r}, expected {stdout!r}")

    def expect_running(self, after):
        if not self.running():
            fail(f"zorwick ended {after}")

    def window(self, size=None, seconds=20):
        """The window the program draws in, once it is shown (and, if given,
        of that size). Allegro's X driver sets no pid on it, so it is found by
        its class: each test has its own display, with one program at a time."""
        def shown():
            if not self.running():
                fail("zorwick ended before showing a window")
            # xdotool search ends with status 1 when it finds nothing.
            found = run_command(["xdotool", "search", "--onlyvisible", "--class", "^Allegro$"],
                                timeout=5, check=False).stdout.split()
            if not found:
                return None
            win = Window(self, found[0])
            return win if size is None or win.size() == size else None
        what = "a zorwick window" + (" of %d x %d" % size if size else "")
        return wait_until(shown, what, seconds, asks_x=True)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class Window:
    """The program's window: its pictures, and input sent to it."""

    def __init__(self, program, wid):
        self.program, self.id, self.trace = program, wid, program.trace

    def geometry(self):
        """The window's place on the display and its size: x, y, width, height."""
        info = run_command(["xwininfo", "-id", self.id], timeout=5).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[f]) for f in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def size(self):
        return self.geometry()[2:]

    def expect_size(self, width, height):
        if self.size() != (width, height):
            fail("the window is %d x %d, expected %d x %d" % (*self.size(), width, height))

    # --- pictures

    def snapshot(self):
        try:
            done = subprocess.run(["xwd", "-silent", "-id", self.id], capture_output=True,
                                  timeout=10)
        except subprocess.TimeoutExpired:
            fail(f"xwd did not read window {self.id}")
        if done.returncode != 0:
            fail(f"could not read window {self.id}: {done.stderr.decode().strip()}")
        return Picture.from_xwd(done.stdout)

    def _snapshot_in_wait(self, errors):
        """A snapshot, or None while the window cannot be read (a mode change
        resizes it under xwd); the waits go on until their deadline and then
        tell the last error."""
        try:
            return self.snapshot()
        except Failure as e:
            errors[:] = [str(e)]
            return None

    def wait_for(self, check, what, seconds=15):
        """Snapshots until `check(picture)` holds and returns that picture. The
        last picture seen is kept in the test's folder when it fails."""
        last, errors = [], []

        def holds():
            if not self.program.running():
                fail(f"zorwick ended while the test waited for {what}")
            picture = self._snapshot_in_wait(errors)
            if picture is None:
                return None
            last[:] = [picture]
            return picture if check(picture) else None
        try:
            return wait_until(holds, what, seconds, asks_x=True)
        except Failure as e:
            if last:
                last[0].save_png(os.path.join(self.program.test.dir, "last_seen.png"))
            if errors:
                fail(f"{e} ({errors[0]})")
            raise

    def wait_for_change(self, before, what="the window to change", seconds=15):
        return self.wait_for(lambda p: p != before, what, seconds)

    def wait_for_picture(self, picture, what, seconds=15):
        return self.wait_for(lambda p: p == picture, what, seconds)

    def wait_for_colour(self, at_least, rgb, what=None, seconds=15):
        return self.wait_for(lambda p: p.count(rgb) >= at_least,
                             what or f"{at_least} pixels of colour {rgb} in the window", seconds)

    def wait_for_screen(self, name, seconds=15):
        """Waits for one of the SCREENS to be up and returns its picture."""
        return self.wait_for(lambda p: p.matches(SCREENS[name]), f"the {name} screen", seconds)

    def wait_still(self, what="the window to stop changing", quiet=0.3, seconds=15):
        """Waits until the picture has stayed the same for `quiet` seconds (the
        drawing is done) and returns it."""
        state, errors = {"picture": None, "since": 0.0}, []

        def still():
            if not self.program.running():
                fail(f"zorwick ended while the test waited for {what}")
            picture, now = self._snapshot_in_wait(errors), time.monotonic()
            if picture is None or picture != state["picture"]:
                state.update(picture=picture, since=now)
                return None
            return picture if now - state["since"] >= quiet else None
        try:
            return wait_until(still, what, seconds, asks_x=True)
        except Failure as e:
            if errors:
                fail(f"{e} ({errors[0]})")
            raise

    def step(self, what, action, seconds=20):
        """Runs one step of a test once the window is at rest, and waits until
        the window has changed and come to rest again; gives that picture."""
        before = self.wait_still(f"the window to come to rest before {what}", seconds=seconds)
        action()
        self.program.expect_running(f"at {what}")
        self.wait_for_change(before, f"the window to change at {what}", seconds)
        return self.wait_still(f"the window to come to rest after {what}", seconds=seconds)

    def expect_polling(self, what, at=None):
        """Shows that the program's own loop goes on with nothing pending: a
        step of the pointer aside from where it is (or `at`) and back, each
        seen by a poll. A key left over (one the screen would act on, opening
        a question) keeps the loop from polling again, and the steps are
        never seen."""
        x, y = at or self.program.pointer_at
        try:
            self.move(x + 1 if x == 0 else x - 1, y)
            self.move(x, y)
        except Failure as e:
            fail(f"{e}: the program is not back in its own loop {what}")
        self.program.expect_running(what)

    # --- input

    def focus(self):
        """Without a window manager nothing gives the window the keyboard: it
        is given, until the display says the window has it (a window that is
        not viewable yet cannot take it, and the keys would go elsewhere). A
        window that has it is left alone: Allegro lets go of every key it
        holds down when the focus moves, even to the same window."""
        def focused():
            # Before any window has it the focus follows the pointer, which
            # xdotool getwindowfocus reports as a failure.
            now = run_command(["xdotool", "getwindowfocus"], timeout=10, check=False)
            if now.returncode == 0 and now.stdout.strip() == self.id:
                return True
            xdotool("windowfocus", self.id, what=f"focusing window {self.id}")
            return False
        wait_until(focused, f"window {self.id} to have the keyboard", SEEN_SECONDS, asks_x=True)

    def pointer_to(self, x, y):
        """Moves the X pointer, not waiting for the program: for Allegro's GUI,
        and for moving it out of a picture."""
        xdotool("mousemove", "--window", self.id, x, y)
        self.program.pointer_at = (x, y)

    def pointer_location(self):
        """Where the X pointer is, in the window's coordinates. Allegro follows
        the pointer by its motion, and can miss the first motion into its
        window; it then puts the X pointer back where it thinks it is."""
        at = dict(field.split(":") for field in xdotool("getmouselocation").split())
        x0, y0, _w, _h = self.geometry()
        return int(at["x"]) - x0, int(at["y"]) - y0

    def move(self, x, y):
        """Moves the pointer and waits until a poll of the program has seen it
        there and the program has gone on from it. A move the program has not
        seen after a moment (Allegro can miss the first motion into its
        window) is made again."""
        seen = self.trace.pointer()
        if seen and seen[:2] == (x, y):
            if self.program.pointer_at == (x, y):
                return
            # The program's last look was here, and the pointer went elsewhere
            # unseen: a step aside first, or the move back would show nothing.
            self.move(x + 1 if x == 0 else x - 1, y)
        since = self.trace.mark()
        deadline = time.monotonic() + SEEN_SECONDS
        what = f"the pointer at ({x}, {y})"
        while True:
            self.pointer_to(x, y)
            try:
                at, _ = self.trace.wait(since, lambda l: l[0] == "mouse" and
                                        l[1:3] == [str(x), str(y)], what, self.program,
                                        min(MOVE_AGAIN_SECONDS, deadline - time.monotonic()))
                break
            except Failure:
                if time.monotonic() >= deadline:
                    raise
            self.pointer_to(x + 1 if x == 0 else x - 1, y)
        self.trace.wait_went_on(at, what, self.program)

    def _acted_on(self, seen_at, seen, before, what):
        """After the program has seen a press: waits until it has acted on it,
        as `seen` says: it came back to poll (RELEASE) or its window shows
        what the press opened (PRESS)."""
        if seen == RELEASE:
            self.trace.wait_went_on(seen_at, what, self.program)
        else:
            self.wait_for_change(before, f"the window to show what {what} opened")

    def _buttons_seen(self, since, button, down, what):
        bit = BUTTON_BITS[button]
        return self.trace.wait(since, lambda l: l[0] == "mouse" and bool(int(l[3]) & bit) == down,
                               what, self.program)

    def press(self, button=1, seen=RELEASE):
        """Presses a mouse button and waits until the program has seen it down,
        at the place the pointer was moved to, and acted on it (see
        `_acted_on`)."""
        before = self.snapshot() if seen == PRESS else None
        since = self.trace.mark()
        xdotool("mousedown", button)
        what = f"button {button} down"
        seen_at, line = self._buttons_seen(since, button, True, what)
        at = int(line[1]), int(line[2])
        if self.program.pointer_at and at != self.program.pointer_at:
            fail("zorwick saw button %d go down at (%d, %d), not at (%d, %d)" %
                 (button, *at, *self.program.pointer_at))
        self._acted_on(seen_at, seen, before, what)

    def release(self, button=1, seen=RELEASE):
        since = self.trace.mark()
        xdotool("mouseup", button)
        if seen == RELEASE:
            self._buttons_seen(since, button, False, f"button {button} up")

    def click(self, x, y, button=1, seen=RELEASE):
        """A click in the program's own screens: the pointer seen at (x, y),
        then the press seen there and acted on, then the release seen; with
        `seen=PRESS` the press opens Allegro's GUI, and the button is held
        until the window shows it, and the GUI takes the release."""
        self.focus()
        self.move(x, y)
        self.press(button, seen)
        self.release(button, seen)

    def stroke(self, points, button=1):
        """Holds a button from the first point through the others to the last:
        the press seen at the first point, each move seen before the next, and
        each acted on (painted) before the next is sent."""
        self.focus()
        self.move(*points[0])
        self.press(button)
        for point in points[1:]:
            self.move(*point)
        self.release(button)

    def gui_click(self, x, y, button=1):
        """A click in Allegro's GUI, which reads the mouse itself: the pointer
        is moved there until the window has come to rest with the X pointer
        still there (not put back by Allegro), and the button is held until
        the window shows the press. The window is then left to come to rest
        again before anything else is sent: a list follows the pointer until
        it has read the release."""
        self.focus()

        def pointer_there():
            self.pointer_to(x + 2, y + 2)
            self.pointer_to(x, y)
            picture = self.wait_still(f"the window to come to rest with the pointer at ({x}, {y})",
                                      quiet=0.15)
            return picture if self.pointer_location() == (x, y) else None
        before = wait_until(pointer_there, f"Allegro to take the pointer to ({x}, {y})",
                            SEEN_SECONDS, asks_x=True)
        xdotool("mousedown", button)
        try:
            self.wait_for_change(before, f"the press of button {button} at ({x}, {y}) to show")
        finally:
            xdotool("mouseup", button)
        if self.program.running():
            self.wait_still(f"the window to come to rest after the click at ({x}, {y})", quiet=0.15)

    def key(self, *combos, seen=RELEASE):
        """Presses each key or combination ("Escape", "shift+d", ...) in turn:
        down in the order given, up in the opposite one. Each key down is seen
        by the program and acted on, as `seen` says (see `_acted_on`), before
        anything else is sent, and with RELEASE each key up is seen too;
        NOTHING sends the keys to Allegro's GUI, which buffers them."""
        self.focus()
        if seen == NOTHING:
            xdotool("key", "--delay", 40, *combos)
            return
        for combo in combos:
            names = combo.split("+")
            before = self.snapshot() if seen == PRESS else None
            for name in names:
                seen_at = self._key_event(name, "down")
                if seen == RELEASE:
                    self.trace.wait_went_on(seen_at, f"the key {name} down", self.program)
            if seen == PRESS:
                self._acted_on(None, PRESS, before, f"the key {combo}")
            for name in reversed(names):
                self._key_event(name, "up", wait=seen == RELEASE)

    def _key_event(self, name, direction, wait=True):
        """Sends one key down or up and (if `wait`) gives the index of the
        trace line that shows the program saw it."""
        if name not in SCANCODES:
            fail(f"the driver knows no scancode for the key {name}")
        since = self.trace.mark()
        xdotool("key" + direction, name)
        if wait:
            code = str(SCANCODES[name])
            return self.trace.wait(since, lambda l: l == ["key", code, direction],
                                   f"the key {name} {direction}", self.program)[0]
        return None

    def hold_key(self, name, until=None, seen=NOTHING):
        """Presses a key and holds it while `until` runs: a long press, which
        lasts until what `until` waits for has happened with the key down
        (the screen below taking over, say). Without `until` the key goes
        up at once: a short press. For Allegro's GUI unless `seen` says
        otherwise; the program's own screens hold it from when they have
        seen it go down (RELEASE: and acted on it)."""
        self.focus()
        if seen == NOTHING:
            xdotool("keydown", name)
        else:
            seen_at = self._key_event(name, "down")
            if seen == RELEASE:
                self.trace.wait_went_on(seen_at, f"the key {name} down", self.program)
        try:
            if until:
                until()
        except Failure:
            self._key_up(name, seen, wait=False)
            raise
        self._key_up(name, seen)

    def _key_up(self, name, seen, wait=True):
        if seen == NOTHING:
            xdotool("keyup", name)
        else:
            self._key_event(name, "up", wait=wait and seen == RELEASE)

    def type_text(self, text, delay=8):
        """Types into Allegro's GUI, `delay` milliseconds a key: its key buffer
        is short, and keys typed faster than the GUI reads them are lost."""
        self.focus()
        xdotool("type", "--delay", delay, text, timeout=30 + len(text) * delay // 1000)

    def erase(self, count, delay=2):
        """BackSpace `count` times into Allegro's GUI."""
        self.focus()
        xdotool("key", "--delay", delay, "--repeat", count, "BackSpace",
                timeout=30 + count * delay // 1000)


class Test:
    """One test's folder, its display and the programs it started, all gone
    again at the end."""

    def __init__(self, name):
        self.name = name
        self.dir = tempfile.mkdtemp(prefix=f"zorwick-e2e-{name}.")
        folder_changes().watch(self.dir, tree=True)
        self.env = dict(os.environ)
        self.programs = []
        self._xvfb = None
        self._cleanups = []

    # --- setting up

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def copy(self, source, name):
        require_file(source)
        return shutil.copyfile(source, self.path(name))

    def write(self, name, data):
        with open(self.path(name), "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return self.path(name)

    def at_end(self, action):
        """Runs `action` on the way out, before the folder is removed (last
        added, first run)."""
        self._cleanups.append(action)

    def start_x(self, width=1280, height=1024):
        """Starts a 24-bit virtual display on a free display number, without
        autorepeat. Allegro reads its configuration from the test's folder,
        which asks for the windowed X driver: the program's modes become
        windows of exactly the mode's size, whatever the display's size."""
        require_tools("Xvfb", "xdotool", "xwd", "xwininfo")
        if not os.access(ZORWICK, os.X_OK):
            fail(f"no zorwick binary at {ZORWICK} (build it first)")
        read_end, write_end = os.pipe()
        with open(self.path("xvfb.log"), "wb") as xlog:
            # No autorepeat: a key held until the program has acted on it
            # would otherwise type itself again into the dialog it opened.
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp", "-noreset", "-r"], pass_fds=(write_end,),
                stdin=subprocess.DEVNULL, stdout=xlog, stderr=xlog, preexec_fn=_die_with_the_test)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        try:
            # Xvfb writes the display's number once it accepts clients.
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    fail("waited 20s for the virtual display to start")
                part = os.read(read_end, 16)
                if not part:
                    with open(self.path("xvfb.log")) as xlog:
                        fail("the virtual display ended at start: " + xlog.read())
                number += part
        finally:
            os.close(read_end)
        self.write("allegro.cfg", "[graphics]\ngfx_card = XWIN\n")
        # The X tools run here read DISPLAY from this process's environment.
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        self.env.update(DISPLAY=os.environ["DISPLAY"], ALLEGRO=self.dir, HOME=self.dir)

    # --- running the program

    def start(self, *args, cwd=None, env=None):
        """Starts zorwick with these arguments, in the test's folder unless
        told otherwise (it writes scrndump.tga where it runs), with the
        display's environment and `env` besides."""
        if "DISPLAY" not in self.env:
            fail("start_x must come first")
        for p in self.programs:
            if p.running():
                fail("zorwick is already running")
        program = Program(self, args, cwd or self.dir, dict(self.env, **(env or {})),
                          len(self.programs))
        self.programs.append(program)
        return program

    def run(self, *args, cwd=None, env=None, seconds=20):
        """Runs zorwick to its end (a run that opens no screen)."""
        program = self.start(*args, cwd=cwd, env=env)
        program.wait_exit(seconds)
        return program

    def keep_picture(self, picture, name, box=None):
        """For the user guide: with ZORWICK_SCREENS_DIR set, saves the picture,
        or its area (left, top, width, height), there as <name>.png."""
        if not SCREENS_DIR:
            return
        (picture.crop(*box) if box else picture).save_png(os.path.join(SCREENS_DIR, name + ".png"))

    # --- the end

    def close(self, failed):
        for program in self.programs:
            program.kill()
        for action in reversed(self._cleanups):
            try:
                action()
            except Exception as e:  # every step of the cleanup runs
                log(f"cleaning up: {e}")
        if self._xvfb:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(timeout=3)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait()
        if failed and os.environ.get("E2E_KEEP"):
            log(f"kept {self.dir}")
        else:
            shutil.rmtree(self.dir, ignore_errors=True)


def main(test):
    """Runs test(t) under a watchdog of E2E_TIMEOUT seconds (120 unless set),
    reports the failure with the program's output, and cleans up on every
    way out, a signal included."""
    name = _test_name()
    timeout = int(os.environ.get("E2E_TIMEOUT", "120"))

    def overrun(_signum, _frame):
        raise Failure(f"the whole test took longer than {timeout}s")

    def interrupted(signum, _frame):
        raise Failure(f"interrupted by signal {signum}")

    signal.signal(signal.SIGALRM, overrun)
    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGINT, interrupted)
    signal.alarm(timeout)
    t = Test(name)
    failed = True
    try:
        test(t)
        failed = False
    except Failure as e:
        log(f"FAIL: {e}")
        for program in t.programs[-1:]:
            log(f"zorwick {' '.join(program.args)}: stdout {program.stdout!r}, "
                f"stderr {program.stderr!r}")
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        t.close(failed)
    if failed:
        sys.exit(1)
    log("ok")


def quit_map_editor(win, stdout=None):
    """Quits from the map editor as a user does, ESC then o at the question,
    and expects zorwick to end with status 0 (and, if given, exactly that on
    its standard output)."""
    before = win.snapshot()
    win.key("Escape", seen=PRESS)
    win.wait_for_change(before, "the quit question")
    win.key("o", seen=NOTHING)
    win.program.expect_exit(0, stdout)


def polled_with_key_held(win, what):
    """For a long press (hold_key's `until`): the program's own loop polls
    twice more (two steps of the pointer, each seen by a poll) while the key
    is still down: the press lasts beyond the screen that read it going
    down."""
    win.expect_polling(f"{what} with the key held")


def save_over_itself(win, path):
    """SAVE in the map editor of a 640 x 480 screen (the wide panel's second
    box, bottom row), then the selector's OK on the map's own name: waits
    until the old map is kept as its backup (NAME.BAK), the new one is
    written whole and the editor is back."""
    before = win.snapshot()
    win.click(100, 470, seen=PRESS)
    win.wait_for_colour(before.count(WHITE) + 20000, WHITE, "the save file selector")
    win.key("Return", seen=NOTHING)
    backup = os.path.splitext(path)[0] + ".BAK"
    wait_until(lambda: os.path.isfile(backup), "the backup of the old map")
    wait_until(lambda: MapFile.complete(path), "the saved map")
    win.wait_for_screen("map")


def save_under_its_name_and_quit(win, path):
    """SAVE in the map editor of a 640 x 480 screen: the file selector opens
    on the map's own name, Return accepts it; once the map is written whole,
    quits as a user does (ESC, then o at the question, which covers the
    window with at least 8000 more white pixels) and expects status 0.
    Returns the saved map."""
    win.step("the save file selector (SAVE)", lambda: win.click(100, 472, seen=PRESS))
    before_size = os.path.getsize(path)
    win.key("Return", seen=NOTHING)
    wait_for_file(path, "the map file to be written", 20, min_size=before_size + 1)
    wait_until(lambda: MapFile.complete(path), "the saved map", 20)
    after_save = win.wait_still(seconds=20)
    win.key("Escape", seen=PRESS)
    win.wait_for_colour(after_save.count(WHITE) + 8000, WHITE, "the quit question", 20)
    win.key("o", seen=NOTHING)
    win.program.expect_exit(0)
    return MapFile(path)


# --- the test map of map_cells ----------------------------------------------------

# map_cells makes a 40 x 30 map of 16 x 16 blocks at 16 bits for a 640 x 480
# screen: every cell block 1 but a rectangle of block 2 over columns 10..14
# and rows 8..11; block 3 is the current block.
TEST_MAP_SIZE = (40, 30)
BLOCK_CELL = 32  # a cell holds block number x 32


def in_test_map_rectangle(x, y):
    return 10 <= x <= 14 and 8 <= y <= 11


def make_test_map(path):
    if not os.access(MAP_CELLS, os.X_OK):
        fail(f"no map_cells tool at {MAP_CELLS} (build it first)")
    run_command([MAP_CELLS, "make", path], "making the test map")
    return path


def dump_cells(path):
    """map_cells' text of a map file: its size, then layer 0 row by row. Fails
    unless our own reader loads the file."""
    return run_command([MAP_CELLS, "dump", path], f"loading {path}").stdout


def cells_text(width, height, cell):
    """The text dump_cells gives for a map whose cell (x, y) holds cell(x, y)."""
    rows = [" ".join(str(cell(x, y)) for x in range(width)) for y in range(height)]
    return f"{width} {height}\n" + "".join(row + "\n" for row in rows)


def cell_centre(n, size=16):
    """The screen position of the middle of cell n of a row or column."""
    return n * size + size // 2


# --- Tiled's programs ---------------------------------------------------------------


def offscreen_qt(test):
    """The environment for Tiled's programs without a display: Qt draws
    offscreen, with a runtime folder of the test's own."""
    runtime = test.path("runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)


def pixels_differing(a, b):
    """How many pixels of two pictures differ, as ImageMagick's compare tells
    it (it ends with status 1 when any do, and says so on standard error)."""
    done = run_command(["compare", "-metric", "AE", a, b, "null:"], check=False)
    return (done.stdout + done.stderr).strip()


# --- a drag at a hand's speed -----------------------------------------------------


def fast_stroke(win, start, end, seconds=0.4, moves=12, button=1):
    """Holds a button from `start` to `end` in `seconds`, as a quick hand
    drags: the press seen at the start, then `moves` even steps along the
    straight line sent at an even pace by one xdotool run, not waiting for
    the program to see each (it samples what its polls find, far apart);
    then the end seen, and a last step of one pixel seen too, so that the
    program has acted on the end before the release is sent. The pace is the
    point of the stroke, so its steps are timed rather than waited for."""
    win.focus()
    win.move(*start)
    win.press(button)
    pause = "%.3f" % (seconds / moves)
    steps = []
    for i in range(1, moves + 1):
        x = start[0] + (end[0] - start[0]) * i // moves
        y = start[1] + (end[1] - start[1]) * i // moves
        steps += ["sleep", pause, "mousemove", "--window", win.id, x, y]
    xdotool(*steps, what=f"a drag from {start} to {end} in {seconds}s")
    win.program.pointer_at = tuple(end)
    win.move(*end)
    x, y = end
    win.move(x + 1 if x == 0 else x - 1, y)
    win.release(button)


# --- the window's title and a map's chunks -----------------------------------------


def window_title(win):
    """The title the program gave its window (WM_NAME)."""
    return run_command(["xdotool", "getwindowname", win.id], timeout=5).stdout.rstrip("\n")


def wait_for_title(win, title, seconds=15):
    """Waits until the window's title is `title`; the last one seen is told
    when it is not."""
    seen = []

    def shown():
        seen[:] = [window_title(win)]
        return seen[0] == title
    try:
        wait_until(shown, f"the window title {title!r}", seconds, asks_x=True)
    except Failure as e:
        fail(f"{e}; the title is {seen[0]!r}" if seen else str(e))


def chunks_but(path, *left_out):
    """A map file's chunks in file order, (name, bytes), without those named."""
    mf = MapFile(path)
    return [(name, mf.chunk(name)) for name in mf.chunks if name not in left_out]


# --- windows at a scale, and the wheel ---------------------------------------------
#
# A window shown at scale N (--scale N, ZORWICK_SCALE=N, or the default where
# the desktop holds it) is N times the screen each way, every screen pixel a
# square of N x N window pixels; the program reads the pointer in screen
# pixels, and so does its trace. These move, press and stroke in screen
# pixels of such a window, each step seen by the program as the Window
# methods' are.


def scaled_point(x, y, scale):
    """The window pixel in the middle of screen pixel (x, y)'s square."""
    return x * scale + scale // 2, y * scale + scale // 2


def move_at_scale(win, x, y, scale):
    """Moves the pointer onto screen pixel (x, y) of a window at `scale` and
    waits until a poll of the program has seen it there; a move not seen
    after a moment is made again, as Window.move does."""
    wx, wy = scaled_point(x, y, scale)
    aside = x + 1 if x == 0 else x - 1
    seen = win.trace.pointer()
    if seen and seen[:2] == (x, y):
        if win.program.pointer_at == (wx, wy):
            return
        move_at_scale(win, aside, y, scale)
    since = win.trace.mark()
    deadline = time.monotonic() + SEEN_SECONDS
    while True:
        win.pointer_to(wx, wy)
        try:
            win.trace.wait(since, lambda l: l[0] == "mouse" and l[1:3] == [str(x), str(y)],
                           f"the pointer at ({x}, {y}) of the window at {scale}x", win.program,
                           min(MOVE_AGAIN_SECONDS, deadline - time.monotonic()))
            return
        except Failure:
            if time.monotonic() >= deadline:
                raise
        win.pointer_to(*scaled_point(aside, y, scale))


def press_at_scale(win, x, y, button=1):
    """Presses a mouse button and waits until the program has seen it down at
    screen pixel (x, y), where move_at_scale put the pointer."""
    since = win.trace.mark()
    xdotool("mousedown", button)
    _, line = win._buttons_seen(since, button, True, f"button {button} down")
    at = int(line[1]), int(line[2])
    if at != (x, y):
        fail("zorwick saw button %d go down at (%d, %d), not at (%d, %d)" % (button, *at, x, y))


def click_at_scale(win, x, y, scale, button=1, seen=RELEASE):
    """Window.click on screen pixel (x, y) of a window at `scale`."""
    win.focus()
    move_at_scale(win, x, y, scale)
    press_at_scale(win, x, y, button)
    win.release(button, seen)


def stroke_at_scale(win, points, scale, button=1):
    """Window.stroke through screen pixels of a window at `scale`: the press
    seen at the first point, each move seen before the next, a last step of
    one pixel seen before the release."""
    win.focus()
    move_at_scale(win, *points[0], scale)
    press_at_scale(win, *points[0], button)
    for point in points[1:]:
        move_at_scale(win, *point, scale)
    x, y = points[-1]
    move_at_scale(win, x + 1 if x == 0 else x - 1, y, scale)
    win.release(button)


def wheel_seen(trace):
    """Where the program's last poll saw the wheel (mouse_z), 0 before any
    turn."""
    trace._read()
    for line in reversed(trace.lines):
        if line[0] == "wheel":
            return int(line[1])
    return 0


def turn_wheel(win, notches):
    """Turns the wheel by `notches` (up when positive, X buttons 4 and 5), a
    notch at a time, each seen by a poll of the program before the next."""
    win.focus()
    step = 1 if notches > 0 else -1
    for _ in range(abs(notches)):
        want = str(wheel_seen(win.trace) + step)
        since = win.trace.mark()
        xdotool("click", 4 if step > 0 else 5)
        win.trace.wait(since, lambda l: l == ["wheel", want], f"the wheel at {want}", win.program)


def unscaled(picture, scale):
    """The screen's picture in a window at `scale`: one pixel of each
    scale x scale square. Fails unless every square is of one colour."""
    if picture.width % scale or picture.height % scale:
        fail(f"a {picture.width} x {picture.height} window is no {scale}x window")
    w, h = picture.width // scale, picture.height // scale
    pixels = array.array("I")
    for y in range(h):
        rows = [picture.pixels[(y * scale + k) * picture.width:(y * scale + k + 1) * picture.width]
                for k in range(scale)]
        first = rows[0]
        if any(row != first for row in rows[1:]):
            fail(f"the rows of screen row {y} differ in the {scale}x window")
        line = first[::scale]
        for k in range(1, scale):
            if first[k::scale] != line:
                fail(f"the columns of screen row {y} differ in the {scale}x window")
        pixels.extend(line)
    return Picture(w, h, pixels)


def differences_outside(a, b, box):
    """How many pixels differ between two pictures of one size, leaving out
    the area (left, top, width, height)."""
    if (a.width, a.height) != (b.width, b.height):
        fail(f"a {a.width} x {a.height} picture against a {b.width} x {b.height} one")
    left, top, width, height = box
    count = 0
    for y in range(a.height):
        row_a = a.pixels[y * a.width:(y + 1) * a.width]
        row_b = b.pixels[y * b.width:(y + 1) * b.width]
        if row_a == row_b:
            continue
        for x in range(a.width):
            if row_a[x] != row_b[x] and not (left <= x < left + width and top <= y < top + height):
                count += 1
    return count


def with_key_held(win, name, action):
    """Holds a key down (seen by the program) while `action()` runs, then
    lets it go (seen too): Shift with the wheel, say."""
    win.focus()
    win._key_event(name, "down")
    try:
        action()
    finally:
        win._key_event(name, "up")


def stop_x(t):
    """Ends the test's virtual display (and any program still on it), so that
    start_x can start one of another size."""
    for program in t.programs:
        program.kill()
    if t._xvfb:
        t._xvfb.terminate()
        try:
            t._xvfb.wait(timeout=3)
        except subprocess.TimeoutExpired:
            t._xvfb.kill()
            t._xvfb.wait()
        t._xvfb = None
    t.env.pop("DISPLAY", None)
    os.environ.pop("DISPLAY", None)


def save_map_as(t, win, name, scale=1):
    """SAVE in the map editor (the wide panel's second box, bottom row, in a
    window at `scale`): the file selector, the name typed in place of the one
    offered, Return; waits until the file is written whole and the selector
    has gone."""
    move_at_scale(win, 100, 472, scale)
    before = win.wait_still()
    click_at_scale(win, 100, 472, scale, seen=PRESS)
    selector = win.wait_for_change(before, "the save file selector")
    win.wait_still("the file selector to be drawn")
    win.erase(255)
    win.type_text(name, delay=60)
    win.key("Return", seen=NOTHING)
    wait_until(lambda: MapFile.complete(t.path(name)), f"{name} to be written")
    win.wait_for(lambda p: p != selector, "the editor after saving")


def exit_map_editor(win, scale=1, stdout=None):
    """Quits from the map editor with the panel's EXIT (the bottom half of its
    first box, in a window at `scale`) and o at "This will exit Zorwick", and
    expects zorwick to end with status 0 (and, if given, exactly that on its
    standard output). A click, unlike ESC, leaves no key in Allegro's buffer
    for the question to take: a key's press can reach the buffer after the
    question has emptied it, when the machine is loaded."""
    screen_h = win.size()[1] // scale
    before = win.wait_still()
    click_at_scale(win, 10, screen_h - 4, scale, seen=PRESS)
    win.wait_for_change(before, "the exit question")
    win.key("o", seen=NOTHING)
    win.program.expect_exit(0, stdout)


# Every window at the screen's own size unless a test asks for a scale (it
# sets or removes ZORWICK_SCALE in its Test's env), also when a test is run
# by hand rather than by the test command, which sets the same.
os.environ.setdefault("ZORWICK_SCALE", "1")


# --- the zoom's keys and maps, and the wheel --------------------------------------

SCANCODES.update({"equal": 62, "KP_Subtract": 88, "KP_Add": 89})
MAKE_ZOOM_MAPS = os.path.join(BINARY_DIR, "make_zoom_maps")


def make_zoom_map(kind, path):
    """One of make_zoom_maps' maps ("zoom", "overview" or "layers"; its source
    says what each holds)."""
    if not os.access(MAKE_ZOOM_MAPS, os.X_OK):
        fail(f"no make_zoom_maps tool at {MAKE_ZOOM_MAPS} (build it first)")
    run_command([MAKE_ZOOM_MAPS, kind, path], f"making the {kind} map")
    return path


def wheel(win, notches, holding=None, what="the wheel's effect"):
    """Turns the wheel over the window, `notches` notches up (positive) or
    down (negative), with a key held (its press seen first) if asked, and
    waits until the picture shows an effect before the key goes up: the
    program's trace says nothing of the wheel, its picture does."""
    win.focus()
    before = win.snapshot()
    if holding:
        win._key_event(holding, "down")
    try:
        xdotool("click", "--repeat", abs(notches), "--delay", 30, 4 if notches > 0 else 5)
        picture = win.wait_for_change(before, what)
    finally:
        if holding:
            win._key_event(holding, "up")
    return picture
