"""A fast drag in the real map editor paints every cell of its line: 600
pixels across the map in 0.4 s, and a diagonal of 400 by 400 pixels as fast,
each drawn through the driver at a hand's pace, so that the editor sees its
pointer only every few cells. Ctrl+S then saves the map, and the saved
file holds block 3 in every cell of both lines and nowhere else."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import WHITE  # noqa: E402

# start, end, the cells of the line. Row 5 from column 0 to 38; the diagonal
# starts on a cell's centre and moves as many pixels down as across, so each
# pointer position lies on a cell (k, k) and its line is those cells.
STROKES = [
    ("across", (8, 88), (608, 88), {(x, 5) for x in range(0, 39)}),
    ("diagonal", (24, 24), (424, 424), {(k, k) for k in range(1, 27)}),
]


def expected(painted):
    def cell(x, y):
        if (x, y) in painted:
            return 3 * e2e.BLOCK_CELL
        return (2 if e2e.in_test_map_rectangle(x, y) else 1) * e2e.BLOCK_CELL
    return e2e.cells_text(*e2e.TEST_MAP_SIZE, cell)


def test(t):
    opened = e2e.make_test_map(t.path("opened.fmp"))
    t.start_x()
    z = t.start("opened.fmp")
    win = z.window()
    win.expect_size(640, 480)
    win.wait_for_colour(5000, WHITE)

    painted = set()
    for name, start, end, cells in STROKES:
        before = win.wait_still()
        e2e.fast_stroke(win, start, end, seconds=0.4)
        win.wait_for_change(before, f"the {name} stroke")
        painted |= cells

    win.key("ctrl+s")
    e2e.wait_until(lambda: os.path.exists(t.path("opened.BAK")) and e2e.MapFile.complete(opened),
                   "Ctrl+S to save the map")
    saved = e2e.dump_cells(opened)
    if saved != expected(painted):
        rows = saved.splitlines()[1:]
        missed = sorted((x, y) for x, y in painted
                        if int(rows[y].split()[x]) != 3 * e2e.BLOCK_CELL)
        e2e.fail(f"cells of the lines left unpainted: {missed}" if missed else
                 "cells off the lines were painted")
    e2e.quit_map_editor(win, stdout="")


e2e.main(test)
