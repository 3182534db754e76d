"""Scrolling a zoomed-out view in the real program: the editor moves the
pixels still in sight and draws only the cells coming into sight, so after
each move (an arrow, Shift with an arrow, a turn of the wheel) at 1/2, 1/4
and 1/8 the window must show exactly what a redraw of the whole view shows
there. The map is the overview's (1280 x 896 cells of four colours at
random), so a cell moved to the wrong place shows. The whole view is drawn
again by turning the grid off and on (g twice)."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

PARK = (600, 470)  # on the panel's counters: no cross on the map


def moves(win):
    """Each move: a name, and what does it."""
    return (
        ("Right", lambda: win.key("Right")),
        ("Down", lambda: win.key("Down")),
        ("Left", lambda: win.key("Left")),
        ("Up", lambda: win.key("Up")),
        ("the wheel down", lambda: e2e.wheel(win, -1, what="the view to move down")),
        ("Shift+Right", lambda: win.key("shift+Right")),
    )


def test(t):
    e2e.make_zoom_map("overview", t.path("overview.fmp"))
    t.start_x()
    z = t.start("overview.fmp")
    win = z.window(size=(640, 480))
    win.wait_for_screen("map")
    win.move(*PARK)
    shown = win.wait_still("the window to settle at start")
    for level in (1, 2, 3):
        win.key("minus")
        shown = win.wait_for_change(shown, f"the view at level {level}")
        for name, move in moves(win):
            win.move(*PARK)
            move()
            moved = win.wait_for_change(shown, f"{name} at level {level} to move the view")
            moved = win.wait_still(f"the window to settle after {name} at level {level}")
            win.key("g", "g")
            redrawn = win.wait_still(f"the whole view drawn again after {name} at level {level}")
            if moved != redrawn:
                e2e.fail(f"after {name} at level {level} the window showed something other than "
                         f"the whole view drawn there ({e2e.differences_outside(moved, redrawn, (0, 0, 0, 0))} pixels differ)")
            shown = redrawn
    e2e.quit_map_editor(win)


e2e.main(test)
