"""Zoom in the real program: on a 1000 x 700 map with one marker cell under
the pointer, - zooms out four levels and =, + and the keypad's + zoom back
in, then Ctrl with the wheel does the same (down out, up in). At every level
the marker is still under the pointer and is exactly one cell of the level's
size; back at block size the window shows the very picture it started with."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

MARKER = (0xF0, 0xE0, 0x10)  # block 4 of make_zoom_maps
POINTER = (328, 248)  # the middle of screen cell (20, 15), the marker's at block size
PARK = (600, 470)  # on the panel's counters, away from the map


def park_and_look(win, what):
    """The picture with the pointer (which Allegro draws into it) moved off
    the map, once the drawing is done."""
    win.move(*PARK)
    return win.wait_still(f"the window to settle {what}")


def expect_marker(picture, level):
    """The marker covers the cell of the level's size that holds the pointer's
    position, and nothing else."""
    size = 16 >> level
    x, y = POINTER
    left, top = x - x % size, y - y % size
    if picture.pixel(x, y) != MARKER:
        e2e.fail(f"at level {level} the pointer's pixel is {picture.pixel(x, y)}, not the marker")
    inside = picture.crop(left, top, size, size).count(MARKER)
    if inside != size * size or picture.count(MARKER) != size * size:
        e2e.fail(f"at level {level} the marker has {picture.count(MARKER)} pixels "
                 f"({inside} in its {size} x {size} cell)")


def zoom_step(win, press, level, what):
    """One step with the pointer at its place, then the marker checked."""
    win.move(*POINTER)
    before = win.snapshot()
    press()
    win.wait_for_change(before, what)
    picture = park_and_look(win, f"after {what}")
    expect_marker(picture, level)
    return picture


def test(t):
    e2e.make_zoom_map("zoom", t.path("zoom.fmp"))
    t.start_x()
    z = t.start("zoom.fmp")
    win = z.window(size=(640, 480))
    win.wait_for_screen("map")
    start = park_and_look(win, "at start")
    expect_marker(start, 0)

    # The keys: out with -, in with =, + (Shift with =) and the keypad's +.
    for level in range(1, 5):
        zoom_step(win, lambda: win.key("minus"), level, f"- to level {level}")
    for level, combo in ((3, "equal"), (2, "shift+equal"), (1, "KP_Add"), (0, "equal")):
        picture = zoom_step(win, lambda: win.key(combo), level, f"{combo} to level {level}")
    if picture != start:
        e2e.fail("zooming out and back in with the keys did not give back the same view")

    # Ctrl with the wheel: down zooms out a level a notch, up zooms in.
    for level in range(1, 5):
        zoom_step(win, lambda: e2e.wheel(win, -1, holding="ctrl", what=f"level {level}"),
                  level, f"Ctrl+wheel down to level {level}")
    for level in range(3, -1, -1):
        picture = zoom_step(win, lambda: e2e.wheel(win, 1, holding="ctrl", what=f"level {level}"),
                            level, f"Ctrl+wheel up to level {level}")
    if picture != start:
        e2e.fail("zooming out and back in with Ctrl and the wheel did not give back the same view")
    e2e.quit_map_editor(win)


e2e.main(test)
