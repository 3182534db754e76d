"""The mouse pointer after the animation preview of the real program: the
preview hides it while it plays; once ESC has ended it (a short press, a
long one, or after the pointer moved meanwhile) the map editor shows the
pointer again wherever the mouse is."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import BLACK, WHITE  # noqa: E402


def arrow_pixels_at(picture, x, y):
    """White and black pixels where the pointer drawn at (x, y) would be. The
    default pointer is a white arrow outlined in black, some 10 x 16 pixels
    below and right of the mouse position. The sky at the map's top left holds
    neither colour, so both there mean the pointer is drawn."""
    area = picture.crop(x - 2, y - 2, 14, 20)
    return area.count(WHITE), area.count(BLACK)


def pointer_drawn_at(picture, x, y):
    white, black = arrow_pixels_at(picture, x, y)
    return white >= 30 and black >= 20


def expect_pointer(win, what, at, other):
    """Moves the pointer to `at` and expects it drawn there, and nothing at
    the other sky place."""
    win.move(*at)
    win.wait_for(lambda p: pointer_drawn_at(p, *at),
                 "the pointer drawn at (%d, %d) %s" % (*at, what), 10)
    if arrow_pixels_at(win.snapshot(), *other) != (0, 0):
        e2e.fail("something else than the pointer is drawn at (%d, %d) %s" % (*other, what))


def start_preview(win):
    win.key("a")
    win.wait_for_screen("preview")
    win.program.expect_running("in the preview")


def test(t):
    t.copy(e2e.DEMO, "work.fmp")
    t.start_x()
    z = t.start("work.fmp")
    win = z.window()
    win.expect_size(640, 480)

    win.wait_for_screen("map")
    expect_pointer(win, "before any preview", (40, 40), (100, 40))
    expect_pointer(win, "before any preview", (100, 40), (40, 40))

    # A: the preview plays until ESC; the pointer comes back where the mouse is.
    start_preview(win)
    win.key("Escape")
    win.wait_for_screen("map")
    expect_pointer(win, "after a short ESC", (40, 40), (100, 40))

    start_preview(win)
    win.hold_key("Escape", lambda: e2e.polled_with_key_held(win, "the preview"),
                 seen=e2e.RELEASE)
    win.wait_for_screen("map")
    expect_pointer(win, "after a long ESC", (100, 40), (40, 40))

    start_preview(win)
    win.move(40, 40)  # moved while the preview plays
    win.key("Escape")
    win.wait_for_screen("map")
    win.wait_for(lambda p: pointer_drawn_at(p, 40, 40),
                 "the pointer where it was moved during the preview", 10)
    expect_pointer(win, "after moving during the preview", (100, 40), (40, 40))

    e2e.quit_map_editor(win, stdout="")


e2e.main(test)
