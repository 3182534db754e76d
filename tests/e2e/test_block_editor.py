"""The block editor in the real program: key 2 opens it on the example map, N
inserts a block after the current one and opens its properties, BG picks its
background on the graphic picker, Done stores it and ESC goes back to the
map. The new block is painted on the map and saved; the saved file holds
the new block structure, and every cell that named a later block names the
next one."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import WHITE, cell_centre  # noqa: E402

DIALOG = (160, 140)  # the corner of the properties dialog's 320 x 200 layout
BLOCK_RECORD = 32  # bytes of a block structure


def keep_picture(t, win, name, box):
    """When asked to, saves a part of the window as <name>.png, with the
    pointer moved off the picture (to the right edge) and the drawing settled."""
    if e2e.SCREENS_DIR:
        win.pointer_to(639, 300)
        t.keep_picture(win.wait_still(), name, box)


def record(m, n):
    """The bytes of block structure n."""
    at = BLOCK_RECORD * n
    return m.chunk("BKDT")[at:at + BLOCK_RECORD]


def test(t):
    path = t.copy(e2e.DEMO, "map.fmp")
    old = e2e.MapFile(path)
    view_x, view_y = old.i16("EDHD", 0), old.i16("EDHD", 2)
    graphic_first, current = old.i16("EDHD", 18), old.i16("EDHD", 20)
    bytes_per_pixel = 2 if old.depth == 15 else old.depth // 8
    graphic_size = old.block_width * old.block_height * bytes_per_pixel
    old_blocks = len(old.chunk("BKDT")) // BLOCK_RECORD
    new_block = current + 1

    t.start_x()
    z = t.start(path)
    win = z.window()
    win.expect_size(640, 480)
    win.wait_for_screen("map")

    win.key("2")
    win.wait_for_screen("blocks")
    # N inserts the block and opens its properties.
    win.key("n", seen=e2e.PRESS)
    win.wait_for_screen("block properties")
    win.gui_click(DIALOG[0] + 16 + 24, DIALOG[1] + 160 + 8)  # &BG
    win.wait_for_screen("graphic picker")
    # Cell 3 of the graphic strip, along the top of the screen.
    picked = 3 if graphic_first == 0 else graphic_first + 2
    win.click(cell_centre(3), 8)
    win.wait_for_screen("block properties")
    keep_picture(t, win, "block_properties", (*DIALOG, 320, 184))

    win.gui_click(DIALOG[0] + 256 + 24, DIALOG[1] + 160 + 8)  # &Done
    win.wait_for_screen("blocks")
    keep_picture(t, win, "block_editor", (0, 0, 640, 480))
    win.key("Escape")
    win.wait_for_screen("map")

    # Paint the new block into map column 10, row 5 of the view.
    paint_x, paint_y = view_x + 10, view_y + 5
    win.stroke([(cell_centre(10), cell_centre(5))])

    # SAVE (the wide panel's second box, bottom row), then the file selector's
    # OK on the name it offers, the map's own.
    painted = win.snapshot().count(WHITE)
    win.click(100, 470, seen=e2e.PRESS)
    win.wait_for_colour(painted + 20000, WHITE, "the save file selector")
    win.key("Return", seen=e2e.NOTHING)
    e2e.wait_for_file(t.path("map.BAK"), "the backup of the old map", min_size=0)
    e2e.wait_until(lambda: e2e.MapFile.complete(path), "the saved map")
    editor = win.wait_for(lambda p: p.count(WHITE) < painted + 10000,
                          "the map editor after saving")
    win.key("Escape", seen=e2e.PRESS)
    win.wait_for_colour(editor.count(WHITE) + 8000, WHITE, "the quit question")
    win.key("o", seen=e2e.NOTHING)
    z.expect_exit(0)

    # --- what was saved
    old = e2e.MapFile(t.path("map.BAK"))
    new = e2e.MapFile(path)
    blocks = len(new.chunk("BKDT")) // BLOCK_RECORD
    if blocks != old_blocks + 1:
        e2e.fail(f"saved {blocks} block structures, expected {old_blocks + 1}")
    fresh = [new.i32("BKDT", BLOCK_RECORD * new_block + 4 * i) for i in range(8)]
    if fresh != [picked * graphic_size] + [0] * 7:
        e2e.fail(f"new block {new_block} holds {fresh}, expected a background at "
                 f"{picked * graphic_size} and nothing else")
    for n in (0, current, new_block, old_blocks - 1):
        if n < new_block:
            if record(new, n) != record(old, n):
                e2e.fail(f"block {n} changed")
        elif n < old_blocks and record(new, n + 1) != record(old, n):
            e2e.fail(f"block {n} did not move to {n + 1}")

    # Every cell of layer 0 as it must read now: later blocks one on, the
    # painted cell the new block.
    first = new_block * e2e.BLOCK_CELL
    expected = [v + e2e.BLOCK_CELL if v >= first else v for v in old.cells(0)]
    expected[paint_y * old.width + paint_x] = first
    got = new.cells(0)
    if list(got) != expected:
        wrong = [(i % old.width, i // old.width, got[i], expected[i])
                 for i in range(len(expected)) if got[i] != expected[i]]
        e2e.fail("the saved cells are not the renumbered ones: (x, y, saved, expected) "
                 f"{wrong[:6]}")
    renumbered = sum(1 for v in old.cells(0) if v >= first)
    if not renumbered:
        e2e.fail("the map has no cell behind the new block to renumber")
    e2e.log(f"{renumbered} cells renumbered")


e2e.main(test)
