"""The history in the real map editor: two strokes, a fill, a brush grabbed
on the brush screen and stamped, a new layer painted, and a block inserted in
the block editor (which renumbers the cells after it) are undone one by one
with Ctrl+Z, and the map saved then holds, chunk for chunk, what the opened
file holds (the editor settings of EDHD aside: the view, the current block
and the brushes). Redone with Ctrl+Y and saved again, the map is the one
saved before the undos."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import cell_centre  # noqa: E402

# The wide panel of the 640 x 480 editor: SAVE in the second box's lower
# half, BRUSHES in the fifth box's upper half, brush 1's number, and the
# brush screen's Done at the panel's right end.
SAVE = (100, 472)
BRUSHES = (240, 455)
BRUSH_1 = (397, 455)
DONE = (620, 470)
# The block properties dialog, its 320 x 200 layout centred: &Done.
PROPERTIES_DONE = (160 + 256 + 24, 140 + 160 + 8)


def at_cell(x, y):
    return cell_centre(x), cell_centre(y)


def save_as(t, win, name):
    """SAVE through the real file selector under a new name; the editor's
    picture comes back once the file is written."""
    win.move(*SAVE)
    before = win.wait_still()
    win.click(*SAVE, seen=e2e.PRESS)
    win.wait_for_change(before, "the save file selector")
    win.erase(300)
    win.type_text(t.path(name), delay=8)
    win.key("Return", seen=e2e.NOTHING)
    e2e.wait_until(lambda: e2e.MapFile.complete(t.path(name)), f"{name} to be written")
    win.wait_for_picture(before, f"the editor's picture after saving {name}")


def changed_by(win, what, act):
    """Acts, and waits for the window to show a change."""
    before = win.wait_still()
    act()
    return win.wait_for_change(before, what)


def make_the_changes(win):
    """Eight steps; gives their number."""
    changed_by(win, "the first stroke",
               lambda: win.stroke([at_cell(x, 3) for x in range(2, 8)]))
    changed_by(win, "the second stroke",
               lambda: win.stroke([at_cell(20, y) for y in range(5, 10)]))
    win.move(*at_cell(12, 9))
    changed_by(win, "the fill", lambda: win.key("f"))

    # Brush 1 grabbed from the filled rectangle's corner and the block-1
    # cells beside it: 3 3 1 over 3 3 1.
    win.click(*BRUSHES)
    win.click(*BRUSH_1)
    win.stroke([at_cell(13, 10), at_cell(15, 11)])
    win.click(*DONE)
    win.wait_for_screen("map")
    changed_by(win, "the stamp", lambda: win.click(*at_cell(30, 20)))

    # Layer 1, made on the way up, and stamped on.
    before = win.wait_still()
    win.key("0", seen=e2e.PRESS)
    win.wait_for_change(before, "the question to make layer 1")
    win.key("o", seen=e2e.NOTHING)
    win.wait_for_screen("map")
    changed_by(win, "the stamps on layer 1",
               lambda: win.stroke([at_cell(x, 15) for x in range(5, 9)]))

    # A new block after block 1: cells of blocks 2 and 3 now name 3 and 4.
    win.key("2")
    win.wait_for_screen("blocks")
    win.key("Left", "Left")
    win.key("n", seen=e2e.PRESS)
    win.wait_for_screen("block properties")
    win.gui_click(*PROPERTIES_DONE)
    win.wait_for_screen("blocks")
    win.key("Escape")
    win.wait_for_screen("map")
    return 8


def test(t):
    opened = e2e.make_test_map(t.path("opened.fmp"))
    t.start_x()
    z = t.start(opened)
    win = z.window()
    win.expect_size(640, 480)
    win.wait_for_screen("map")

    steps = make_the_changes(win)
    save_as(t, win, "before.fmp")
    if e2e.chunks_but(t.path("before.fmp"), "EDHD") == e2e.chunks_but(opened, "EDHD"):
        e2e.fail("the changes changed nothing the map file holds")
    if e2e.MapFile(t.path("before.fmp")).block_count != 5:
        e2e.fail("the block editor inserted no block")

    # The program acts on each press and reads its release after: some steps
    # (the block inserted, the brush grabbed) change nothing on the screen.
    for _ in range(steps):
        win.key("ctrl+z")
    save_as(t, win, "undone.fmp")
    if e2e.chunks_but(t.path("undone.fmp"), "EDHD") != e2e.chunks_but(opened, "EDHD"):
        e2e.fail("after the undos the map is not the one opened")

    for _ in range(steps):
        win.key("ctrl+y")
    save_as(t, win, "redone.fmp")
    if e2e.chunks_but(t.path("redone.fmp"), "EDHD") != e2e.chunks_but(t.path("before.fmp"),
                                                                      "EDHD"):
        e2e.fail("after the redos the map is not the one saved before the undos")

    e2e.quit_map_editor(win, stdout="")


e2e.main(test)
