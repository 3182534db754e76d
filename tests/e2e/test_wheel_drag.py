"""The real map editor's wheel and middle button on the example map (100 x 60
cells, 40 x 28 of them shown, from column 0, row 30): a notch scrolls three
rows, with Shift three columns, stopping at the map's edges; holding the
middle button drags the map by whole cells, stopping at the edges too. The
saved view position shows each move."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402


def saved_view(t, win, name):
    e2e.save_map_as(t, win, name)
    m = e2e.MapFile(t.path(name))
    return m.i16("EDHD", 0), m.i16("EDHD", 2)


def expect_view(t, win, name, want, what):
    got = saved_view(t, win, name)
    if got != want:
        e2e.fail(f"after {what} the saved view is {got}, expected {want}")


def test(t):
    t.start_x(1920, 1080)
    t.env["ZORWICK_SCALE"] = "1"
    z = t.start(t.copy(e2e.DEMO, "work.fmp"))
    win = z.window(size=(640, 480))
    win.wait_for_screen("map")
    win.focus()
    win.move(320, 200)

    # Rows 30 -> 24 -> 27 -> 32 (the last a row short of 33: the bottom edge)
    # -> 29; columns 0 -> 6 -> 3.
    for notches in (2, -1, -3, 1):
        before = win.wait_still()
        e2e.turn_wheel(win, notches)
        win.wait_for_change(before, f"the view after {notches} notches")
    e2e.with_key_held(win, "shift", lambda: e2e.turn_wheel(win, -2))
    e2e.with_key_held(win, "shift", lambda: e2e.turn_wheel(win, 1))
    win.move(320, 200)
    expect_view(t, win, "wheel.fmp", (3, 29), "the wheel")

    # Five cells left and two up, a few pixels short of another cell each
    # way: the view goes five columns right and two rows down.
    win.stroke([(320, 200), (300, 190), (320 - 5 * 16 - 10, 200 - 2 * 16 - 12)], button=2)
    expect_view(t, win, "dragged.fmp", (8, 31), "the drag")

    # Ten cells right: past the left edge, which stops it.
    win.stroke([(200, 200), (200 + 10 * 16 + 4, 200)], button=2)
    expect_view(t, win, "edge.fmp", (0, 31), "the drag to the edge")

    e2e.exit_map_editor(win, stdout="")


e2e.main(test)
