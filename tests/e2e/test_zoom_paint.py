"""Painting zoomed out, in the real program: at 1/4 of the block size (cells
of 4 x 4 pixels) a stroke along a row and F over a rectangle change exactly
the cells under the pointer's path and the rectangle, as the saved file
shows; every other cell keeps what it had."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

BLOCK = e2e.BLOCK_CELL
# After two steps out with the pointer on (328, 248), over cell (400, 300),
# the view starts at (400 - 82, 300 - 62).
VIEW = (318, 238)
STROKE_ROW, STROKE_COLUMNS = 245, range(348, 359)


def screen_at(x, y):
    """The middle of map cell (x, y) on the screen at 1/4."""
    return (x - VIEW[0]) * 4 + 2, (y - VIEW[1]) * 4 + 2


def expected_cell(x, y):
    if 330 <= x <= 339 and 250 <= y <= 255:
        return 3 * BLOCK  # filled with the current block
    if y == STROKE_ROW and x in STROKE_COLUMNS:
        return 3 * BLOCK
    if (x, y) == (400, 300):
        return 4 * BLOCK
    return 1 * BLOCK


def test(t):
    work = e2e.make_zoom_map("zoom", t.path("work.fmp"))
    t.start_x()
    z = t.start("work.fmp")
    win = z.window(size=(640, 480))
    win.wait_for_screen("map")

    win.move(328, 248)
    for _ in range(2):
        before = win.snapshot()
        win.key("minus")
        win.wait_for_change(before, "a step out")

    before = win.snapshot()
    win.stroke([screen_at(x, STROKE_ROW) for x in STROKE_COLUMNS])
    win.wait_for_change(before, "the stroke at 1/4")

    before = win.snapshot()
    win.move(*screen_at(335, 252))
    win.key("f")
    win.wait_for_change(before, "the fill at 1/4")

    e2e.save_over_itself(win, work)
    e2e.quit_map_editor(win)

    m = e2e.MapFile(work)
    cells = m.cells(0)
    wrong = [(i % m.width, i // m.width, v) for i, v in enumerate(cells)
             if v != expected_cell(i % m.width, i // m.width)]
    if wrong:
        e2e.fail(f"{len(wrong)} cells differ from what was painted and filled, "
                 f"the first ones (x, y, value): {wrong[:8]}")


e2e.main(test)
