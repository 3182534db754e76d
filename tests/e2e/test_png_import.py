"""The real program on a copy of the example map (640 x 480, 16 x 16 blocks at
depth 16, 29 graphics, 31 block structures): the block editor's I key opens
the real file selector, which lists the PNG picture beside the map and a
text file but offers only the picture; it is picked from the list with the
keyboard and imported into new block structures. The picture, made by
ImageMagick, has an alpha channel: a red block with a fully transparent
square and three partly transparent pixels, a wholly transparent block and
an opaque black one. SAVE writes the map; the saved file holds two new
graphics (the black block is skipped) with pink where the picture was
fully transparent and the colours of the partly transparent pixels, and two
new block structures on them, and zorwick-tool finds the file sound."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import NOTHING, PRESS, WHITE  # noqa: E402

GRAPHIC = 16 * 16 * 2  # bytes of a graphic
RED, PINK = "f800", "f81f"


def red_block_pixel(x, y):
    """Graphic 29, the red block, as RRRRRGGGGGGBBBBB, high byte first: the
    top row starts with blue (alpha 1), yellow (alpha 128) and cyan (alpha
    254), each opaque in its own colour; the square from (4, 4) to (11, 11)
    is the transparent pink."""
    if y == 0 and x < 3:
        return ["001f", "ffc0", "07df"][x]
    return PINK if 4 <= x < 12 and 4 <= y < 12 else RED


def test(t):
    if not os.access(e2e.ZORWICK_TOOL, os.X_OK):
        e2e.fail(f"no zorwick-tool at {e2e.ZORWICK_TOOL} (build it first)")
    path = t.copy(e2e.DEMO, "map.fmp")
    t.copy(os.path.join(e2e.SOURCE_DIR, "tests/fixtures/import/sprites_rgba.png"),
           "sprites.png")  # 48 x 16: 3 blocks
    t.write("notes.txt", "not a picture\n")

    t.start_x()
    z = t.start(path)
    win = z.window()

    win.step("the block editor (key 2)", lambda: win.key("2"))
    # The selector opens in the program's folder. Tab goes to the file list
    # and Down takes its first file: with PNG offered that is sprites.png, the
    # only picture there (without it, the list holds only the parent folder,
    # and no import follows). Return accepts it.
    win.step("the import file selector (key i)", lambda: win.key("i", seen=PRESS))
    win.step("the file list (Tab, Down)", lambda: win.key("Tab", "Down", seen=NOTHING))
    win.step("choosing the picture (Return)", lambda: win.key("Return", seen=NOTHING))
    progress = win.step("new block structures (key y)", lambda: win.key("y", seen=NOTHING))
    if progress.count(WHITE) <= 3000:
        e2e.fail("no progress box after the import")
    win.step("the end of the import (a click)", lambda: win.click(300, 300))
    win.step("back to the map editor (ESC)", lambda: win.key("Escape"))

    # SAVE opens the selector on the map's own name; Return accepts it.
    m = e2e.save_under_its_name_and_quit(win, path)
    if m.block_count != 33:
        e2e.fail(f"block_count is {m.block_count}, not 31 + 2")
    if m.graphic_count != 31:
        e2e.fail(f"graphic_count is {m.graphic_count}, not 29 + 2")
    bgfx = m.chunk("BGFX")
    if len(bgfx) != 31 * GRAPHIC:
        e2e.fail(f"BGFX holds {len(bgfx)} bytes, not 31 graphics")
    got = bgfx[29 * GRAPHIC:30 * GRAPHIC].hex()
    expected = "".join(red_block_pixel(x, y) for y in range(16) for x in range(16))
    if got != expected:
        e2e.fail(f"graphic 29 is {got[:64]}..., expected {expected[:64]}...")
    # Graphic 30, the wholly transparent block, is all pink.
    got = bgfx[30 * GRAPHIC:31 * GRAPHIC].hex()
    if got != PINK * 256:
        e2e.fail(f"graphic 30 is not all pink: {got[:64]}")
    # The graphics before them are those of the example map.
    if bgfx[:29 * GRAPHIC] != e2e.MapFile(t.path("map.BAK")).chunk("BGFX")[:29 * GRAPHIC]:
        e2e.fail("the example map's graphics changed")
    for i in range(2):
        bg = m.i32("BKDT", (31 + i) * 32)
        if bg != (29 + i) * GRAPHIC:
            e2e.fail(f"block {31 + i} shows offset {bg}")

    check = e2e.run_command([e2e.ZORWICK_TOOL, "check", path], check=False)
    if check.returncode != 0:
        e2e.fail(f"zorwick-tool check finds the saved map unsound: {check.stdout}{check.stderr}")


e2e.main(test)
