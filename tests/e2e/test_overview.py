"""The overview in the real program: a 1280 x 896 map of cells of four solid
colours fits the 640 x 448 map area exactly, two cells a pixel each way, so
each pixel must be the rounded mean of its four cells' colours; the view
(80 x 56 cells from (200, 100)) is the ink box edged with paper. ESC leaves
it with the picture as before; a click moves the view to centre on the cell
under the pointer, which the saved view_x and view_y show.

With ZORWICK_SCREENS_DIR set, the overview is saved there as overview.png."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import BLACK, WHITE  # noqa: E402

COLOURS = {1: (0x3C, 0x8C, 0x28), 2: (0xC8, 0x8C, 0x28), 3: (0x80, 0x20, 0xC0),
           4: (0xF0, 0xE0, 0x10)}  # blocks 1..4 of make_zoom_maps
PARK = (600, 470)  # on the panel's counters
BOX = (100, 50, 139, 77)  # the view's cells 200..279 and 100..155, two a pixel


def expected_pixels(m):
    """The overview's 640 x 448 pixels as rows of colours."""
    cells = m.cells(0)
    w = m.width
    colours = [COLOURS[v // e2e.BLOCK_CELL] for v in cells]
    rows = []
    for py in range(448):
        row = []
        top, below = 2 * py * w, (2 * py + 1) * w
        for px in range(640):
            four = (colours[top + 2 * px], colours[top + 2 * px + 1], colours[below + 2 * px],
                    colours[below + 2 * px + 1])
            row.append(tuple((sum(c[i] for c in four) + 2) // 4 for i in range(3)))
        rows.append(row)
    return rows


def on_box(x, y):
    """On the box or the paper ring around it."""
    x1, y1, x2, y2 = BOX
    return x1 - 1 <= x <= x2 + 1 and y1 - 1 <= y <= y2 + 1


def test(t):
    work = e2e.make_zoom_map("overview", t.path("work.fmp"))
    m = e2e.MapFile(work)
    if (m.width, m.height, m.block_width) != (1280, 896, 8):
        e2e.fail("the overview map is not 1280 x 896 cells of 8 x 8")
    t.start_x()
    z = t.start("work.fmp")
    win = z.window(size=(640, 480))
    win.wait_for_screen("map")
    win.move(*PARK)
    editor = win.wait_still("the editor's picture")

    # ESC goes back with the picture unchanged.
    win.key("m")
    win.wait_for_change(editor, "the overview")
    win.key("Escape")
    win.wait_for_picture(editor, "the editor's picture again after ESC")

    win.key("m")
    overview = win.wait_still("the overview to be drawn")
    t.keep_picture(overview, "overview")
    want = expected_pixels(m)
    wrong = [(x, y) for y in range(448) for x in range(640)
             if not on_box(x, y) and overview.pixel(x, y) != want[y][x]]
    if wrong:
        x, y = wrong[0]
        e2e.fail(f"{len(wrong)} overview pixels are not the mean of their cells; "
                 f"({x}, {y}) is {overview.pixel(x, y)}, expected {want[y][x]}")
    x1, y1, x2, y2 = BOX
    box = [((x1, y1), BLACK), ((x2, y2), BLACK), ((120, y1), BLACK), ((x1, 60), BLACK),
           ((x1 - 1, 60), WHITE), ((x2 + 1, 60), WHITE), ((120, y2 + 1), WHITE)]
    if not overview.matches(box):
        e2e.fail("the view's box is not drawn in ink edged with paper at the view's cells")

    # A click on (400, 300): cell (801, 601) in the middle of the view.
    win.click(400, 300)
    win.move(*PARK)
    win.wait_for_change(overview, "the editor's picture at the new place")

    e2e.save_over_itself(win, work)
    e2e.quit_map_editor(win)

    saved = e2e.MapFile(work)
    view = (saved.i16("EDHD", 0), saved.i16("EDHD", 2))
    if view != (801 - 40, 601 - 28):
        e2e.fail(f"the saved view is {view}, expected (761, 573)")


e2e.main(test)
