"""The real program with --scale 2 on a 1920 x 1080 virtual desktop: the
window is twice the screen each way, and its pixels, halved, are the
picture the same map shows at 1x; the screen dump (D) is the same file at
either scale, in screen pixels; a stroke drawn in screen pixels of the 2x
window paints the same cells as the same stroke at 1x; the exit question
and the file selector are drawn at 2x too.

With ZORWICK_SCREENS_DIR set, the 2x editor is saved there as
map_editor_2x.png."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import cell_centre  # noqa: E402

# Where the pointer rests for the pictures: the last screen pixel, over the
# panel, where the 1x window's own pointer covers only that pixel.
CORNER = (639, 479)
POINTER_BOX = (CORNER[0] - 2, CORNER[1] - 2, 3, 3)
STROKE = [(cell_centre(x), cell_centre(3)) for x in range(2, 8)]


def expected_cell(x, y):
    """The stroke's block 3 along row 3 from column 2 to 7, on the test map."""
    if y == 3 and 2 <= x <= 7:
        return 3 * e2e.BLOCK_CELL
    return (2 if e2e.in_test_map_rectangle(x, y) else 1) * e2e.BLOCK_CELL


def picture_at(t, scale, name):
    """The test map's editor picture in a window at `scale` (with the
    pointer at rest in its corner), shown as the screen's own pixels."""
    z = t.start("--scale", str(scale), e2e.make_test_map(t.path(name)))
    win = z.window(size=(640 * scale, 480 * scale))
    win.wait_for_colour(5000 * scale * scale, e2e.WHITE, "the panel")
    e2e.move_at_scale(win, *CORNER, scale)
    picture = e2e.unscaled(win.wait_still(), scale)
    return z, win, picture


# The dump of the map area: 640 x 448 pixels of the 16-bit test map.
DUMP_BYTES = 18 + 640 * 448 * 2


def dump_at(t, win, name):
    """D writes scrndump.tga; kept under `name`."""
    dump = t.path("scrndump.tga")
    if os.path.exists(dump):
        os.remove(dump)
    win.key("d")
    e2e.wait_until(lambda: os.path.exists(dump) and os.path.getsize(dump) == DUMP_BYTES,
                   "the screen dump")
    os.replace(dump, t.path(name))


def exit_at_scale(win, scale):
    """EXIT and o; the question is drawn at the scale too."""
    before = win.wait_still()
    e2e.click_at_scale(win, 10, 476, scale, seen=e2e.PRESS)
    win.wait_for_change(before, "the exit question")
    e2e.unscaled(win.wait_still("the exit question to be drawn"), scale)
    win.key("o", seen=e2e.NOTHING)
    win.program.expect_exit(0, "")


def test(t):
    t.start_x(1920, 1080)
    t.env["ZORWICK_SCALE"] = "1"  # --scale wins over it

    z, win, one = picture_at(t, 1, "one.fmp")
    dump_at(t, win, "one.tga")
    win.stroke(STROKE)
    e2e.save_map_as(t, win, "one_saved.fmp")
    exit_at_scale(win, 1)

    z, win, two = picture_at(t, 2, "two.fmp")
    e2e.unscaled(win.snapshot(), 2)
    t.keep_picture(win.snapshot(), "map_editor_2x")
    differing = e2e.differences_outside(one, two, POINTER_BOX)
    if differing:
        e2e.fail(f"the 2x window halved differs from the 1x picture in {differing} pixels")
    dump_at(t, win, "two.tga")
    if not e2e.same_bytes(t.path("one.tga"), t.path("two.tga")):
        e2e.fail("the screen dump at 2x differs from the one at 1x")
    e2e.stroke_at_scale(win, STROKE, 2)
    e2e.save_map_as(t, win, "two_saved.fmp", scale=2)
    exit_at_scale(win, 2)

    painted_at_one = e2e.dump_cells(t.path("one_saved.fmp"))
    painted_at_two = e2e.dump_cells(t.path("two_saved.fmp"))
    if painted_at_two != painted_at_one:
        e2e.fail("the stroke at 2x painted other cells than at 1x:\n" + painted_at_two[:2000])
    expected = e2e.cells_text(*e2e.TEST_MAP_SIZE, expected_cell)
    if painted_at_one != expected:
        e2e.fail("the stroke at 1x painted other cells than its row:\n" + painted_at_one[:2000])


e2e.main(test)
