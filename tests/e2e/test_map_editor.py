"""The real map editor: open a map, paint a stroke with the left button, fill
a region with F, save through the real file selector under a new name, save
again under that name, quit. The saved file holds exactly the painted and
filled cells, the first save stands under its backup name, and the opened
file is untouched.

With ZORWICK_SCREENS_DIR set, the editor's picture after the fill is saved
there as map_editor.png."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import cell_centre  # noqa: E402


def expected_cell(x, y):
    """Block 3 along row 3 from column 2 to 7 (the stroke) and over the
    rectangle (the fill), block 1 elsewhere."""
    if (y == 3 and 2 <= x <= 7) or e2e.in_test_map_rectangle(x, y):
        return 3 * e2e.BLOCK_CELL
    return 1 * e2e.BLOCK_CELL


def save_as(t, win, name, written):
    """SAVE (bottom half of the second panel box) opens the file selector on
    the current file name; a new name replaces it, or the offered one is
    taken. Once the file is written the editor redraws the picture it had."""
    win.move(100, 472)
    before = win.wait_still()
    win.click(100, 472, seen=e2e.PRESS)
    win.wait_for_change(before, "the save file selector")
    if name:
        win.erase(255)
        win.type_text(name)
    win.key("Return", seen=e2e.NOTHING)
    e2e.wait_for_file(t.path(written))
    win.wait_for_picture(before, "the editor's picture after saving")


def test(t):
    opened = e2e.make_test_map(t.path("opened.fmp"))
    opened_sum = e2e.sha256(opened)

    t.start_x()
    z = t.start("opened.fmp")
    win = z.window()
    win.expect_size(640, 480)
    # The wide panel's boxes are white: wait for them before acting.
    win.wait_for_colour(5000, e2e.WHITE)

    # A stroke along row 3, through the middle of every cell from column 2 to 7.
    before = win.snapshot()
    win.stroke([(cell_centre(x), cell_centre(3)) for x in range(2, 8)])
    win.wait_for_change(before, "the stroke")

    # F over the rectangle fills it with the current block.
    before = win.snapshot()
    win.move(cell_centre(12), cell_centre(9))
    win.key("f")
    filled = win.wait_for_change(before, "the fill")
    t.keep_picture(filled, "map_editor")

    save_as(t, win, "saved.fmp", "saved.fmp")
    shutil.copyfile(t.path("saved.fmp"), t.path("first_save.fmp"))
    save_as(t, win, "", "saved.BAK")

    e2e.quit_map_editor(win, stdout="")

    if not os.path.isfile(t.path("saved.fmp")):
        e2e.fail("the second save left no saved.fmp")
    saved = e2e.dump_cells(t.path("saved.fmp"))
    expected = e2e.cells_text(*e2e.TEST_MAP_SIZE, expected_cell)
    if saved != expected:
        e2e.fail("saved cells differ from the stroke and the fill:\n" + saved[:2000])
    if not e2e.same_bytes(t.path("first_save.fmp"), t.path("saved.BAK")):
        e2e.fail("saved.BAK is not the first save")
    if e2e.sha256(opened) != opened_sum:
        e2e.fail("the opened file changed")
    if os.path.exists(t.path("opened.BAK")):
        e2e.fail("saving under a new name renamed the opened file")


e2e.main(test)
