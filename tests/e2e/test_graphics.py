"""The real program on a copy of the example map (640 x 480, 16 x 16 blocks at
depth 16, 29 graphics, 31 block structures): the block editor's I key
imports a BMP made by ImageMagick through the real file selector into new
block structures; the graphics manager opens the first imported graphic in
the graphic editor, where pixel (0, 0) is painted in the transparent pink;
SAVE writes the map, and the saved file holds the 8 imported graphics, the
8 new block structures on them and the painted pixel.

With ZORWICK_SCREENS_DIR set, the graphics manager and the graphic editor
are also saved there as PNG pictures for the user guide."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import NOTHING, PRESS, WHITE  # noqa: E402

GRAPHIC = 16 * 16 * 2  # bytes of a graphic


def test(t):
    e2e.require_file(e2e.DEMO)
    path = t.copy(e2e.DEMO, "map.fmp")
    # 64 x 32: 8 blocks
    t.copy(os.path.join(e2e.SOURCE_DIR, "tests/fixtures/import/grid_rgb.bmp"), "grid.bmp")

    t.start_x()
    z = t.start(path)
    win = z.window()

    win.step("the block editor (key 2)", lambda: win.key("2"))
    # The file selector opens in the program's folder, where the picture is.
    win.step("the import file selector (key i)", lambda: win.key("i", seen=PRESS))
    win.step("choosing the picture",
             lambda: win.key(*"g r i d period b m p Return".split(), seen=NOTHING))
    progress = win.step("new block structures (key y)", lambda: win.key("y", seen=NOTHING))
    if progress.count(WHITE) <= 3000:
        e2e.fail("no progress box after the import")
    win.step("the end of the import (a click)", lambda: win.click(300, 300))
    win.step("the graphics manager (GRAPHICS)", lambda: win.click(340, 472))
    win.pointer_to(630, 300)  # out of the pictures
    t.keep_picture(win.wait_still(seconds=20), "graphics_manager")
    # Graphic 29, the first imported one, stands in column 29 of the sheet's
    # first row.
    win.step("the graphic editor (graphic 29)", lambda: win.click(472, 8))
    win.click(423, 472)  # T: the current colour becomes the transparent pink
    win.step("painting pixel (0, 0)", lambda: win.stroke([(10, 10)]))
    win.pointer_to(630, 300)
    editor = win.wait_still(seconds=20)
    if editor.pixel(10, 10) != (255, 0, 255):
        e2e.fail(f"the magnified pixel (0, 0) is {editor.pixel(10, 10)}, not pink")
    t.keep_picture(editor, "graphic_editor")
    win.step("back to the manager (Accept)", lambda: win.click(600, 472))
    win.step("back to the block editor (Done)", lambda: win.click(620, 472))
    win.step("back to the map editor (ESC)", lambda: win.key("Escape"))

    m = e2e.save_under_its_name_and_quit(win, path)
    if m.block_count != 39:
        e2e.fail(f"block_count is {m.block_count}, not 31 + 8")
    if m.graphic_count != 37:
        e2e.fail(f"graphic_count is {m.graphic_count}, not 29 + 8")
    bgfx = m.chunk("BGFX")
    if len(bgfx) != 37 * GRAPHIC:
        e2e.fail(f"BGFX holds {len(bgfx)} bytes, not 37 graphics")
    # Graphic 29 is the picture's top-left block, (248, 0, 0) as
    # RRRRRGGGGGGBBBBB, but for the painted pixel; graphic 30 is the next
    # block, (0, 248, 0).
    for n, expected in [(29, "f81ff800f800"), (30, "07c007c0")]:
        got = bgfx[n * GRAPHIC:n * GRAPHIC + len(expected) // 2].hex()
        if got != expected:
            e2e.fail(f"graphic {n} starts {got}, expected {expected}")
    for i in range(8):
        bg = m.i32("BKDT", (31 + i) * 32)
        if bg != (29 + i) * GRAPHIC:
            e2e.fail(f"block {31 + i} shows offset {bg}")


e2e.main(test)
