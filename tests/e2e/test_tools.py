"""The map editor's tools on the example map, through the real program: layer
1 is deleted and made anew (empty), a 7 x 3 brush is grabbed from layer 0
and stamped on layer 1, the map is resized to 110 x 70 with the old map
anchored bottom right, all five export files are written through the real
dialog and file selector, and the map is saved. The files and the saved
map must hold exactly what was done.

With ZORWICK_SCREENS_DIR set, the brush screen, the block picker and the
resize, export and author dialogs are also saved there as PNG pictures for
the user guide."""
import os
import shutil
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import BLACK, NOTHING, PRESS, WHITE  # noqa: E402

ASIDE = (630, 5)  # where the screens draw nothing, out of the pictures
DIALOG_BOX = (160, 140, 320, 184)  # the dialogs' 320 x 200 layout, centred

# The grab's outline around cells 8..14 by 6..8: at its top-left corner
# paper, then ink one pixel in; at its bottom-right corner ink, then paper
# one pixel in.
GRAB_OUTLINE = [((128, 100), WHITE), ((129, 101), BLACK), ((239, 143), BLACK),
                ((238, 142), WHITE)]


def settled(win, what, action):
    """The pointer aside, then a step that changes the window, which is left
    to come to rest again; gives the settled picture."""
    def step():
        action()
        win.pointer_to(*ASIDE)
    win.pointer_to(*ASIDE)
    return win.step(what, step)


def retype(win, n, text):
    """Replaces the text of the focused edit field (at most `n` characters)."""
    win.key("End", seen=NOTHING)
    win.erase(n, delay=15)
    win.type_text(text)


def expect_files(out):
    """The saved map and the export files hold what was done."""
    def read(name):
        with open(os.path.join(out, name), "rb") as f:
            return f.read()

    saved = e2e.MapFile(os.path.join(out, "saved.fmp"))
    width, height = saved.width, saved.height
    if (width, height) != (110, 70):
        e2e.fail(f"saved map is {width} x {height}, expected 110 x 70")
    if not saved.has("LYR1"):
        e2e.fail("no layer 1 in the saved map")
    body, lyr1 = saved.cells(0), saved.cells(1)
    # Anchor 9 moved every old cell 10 right and 10 down.
    brush = [body[(36 + 10 + i) * width + 8 + 10 + j] for i in range(3) for j in range(7)]
    stamp = [lyr1[(35 + 10 + i) * width + 10 + 10 + j] for i in range(3) for j in range(7)]
    if not any(brush):
        e2e.fail("the grabbed cells are all block 0: the test proves nothing")
    if stamp != brush:
        e2e.fail(f"layer 1 holds {stamp} where the brush {brush} was stamped")
    others = sum(1 for v in lyr1 if v) - sum(1 for v in stamp if v)
    if others:
        e2e.fail(f"layer 1 has {others} more cells set than the stamp")
    if any(body[y * width + x] for y in range(10) for x in range(width)):
        e2e.fail("the rows the resize added above the old map are not all block 0")

    if read("lvl.CMA") != saved.chunk("CMAP"):
        e2e.fail("lvl.CMA differs from the colour map")
    if read("lvl.MAR") != saved.chunk("LYR1"):
        e2e.fail("lvl.MAR is not the current layer, layer 1")
    gfx, graphics = read("lvl.GFX"), saved.graphic_count
    if (gfx != saved.chunk("BGFX")[:len(gfx)] or
            len(gfx) != graphics * saved.block_width * saved.block_height * 2):
        e2e.fail("lvl.GFX differs from the graphics")
    abd = read("lvl.ABD")
    length = struct.unpack("<I", abd[:4])[0]
    if abd[4:4 + length] != saved.chunk("ANDT") or abd[4 + length:] != saved.chunk("BKDT"):
        e2e.fail("lvl.ABD differs from the anim and block data")

    sheet = e2e.run_command(["tgatoppm", os.path.join(out, "lvl.TGA")], "tgatoppm of lvl.TGA",
                            binary=True).stdout
    w, h = map(int, sheet.split(b"\n")[1].split())  # P6, then the size
    if (w, h) != (20 * saved.block_width, (graphics // 20 + 1) * saved.block_height):
        e2e.fail(f"the sheet is {w} x {h}")


def test(t):
    e2e.require_tools("tgatoppm")
    # The generic export name is cut at the first full stop of the whole path,
    # and the test's own folder has one in its name: the files go to a folder
    # without any.
    out = tempfile.mkdtemp(prefix="zorwick_tools_")
    t.at_end(lambda: shutil.rmtree(out, ignore_errors=True))
    if "." in out:
        e2e.fail(f"no folder without a full stop for the export: {out}")
    demo = shutil.copyfile(e2e.require_file(e2e.DEMO), os.path.join(out, "demo.fmp"))

    t.start_x()
    z = t.start(demo)
    win = z.window()
    win.expect_size(640, 480)
    win.wait_still(seconds=20)

    # The example map: 100 x 60 blocks of 16 x 16, the view at row 30, and
    # the wide panel from y = 448.

    # BRUSHES (top row of box 4), slot 1, a drag from screen cell (8, 6) to
    # (14, 8), over coins and bricks: map cells (8..14, 36..38) of layer 0.
    # The outline is looked at while the button is still down. Then Done.
    brushes = settled(win, "the brush screen (BRUSHES)", lambda: win.click(250, 455))
    if brushes.pixel(5, 470) != BLACK:
        e2e.fail("no brush screen panel")
    win.click(397, 455)
    win.move(136, 104)
    win.press()
    win.move(184, 120)
    # The top-left pixel of cell (14, 8): the pointer hides none of the outline.
    win.move(224, 128)
    grab = win.wait_for(lambda p: p.matches(GRAB_OUTLINE), "the grab's outline", 10)
    t.keep_picture(grab, "brushes", (0, 0, 640, 480))
    win.release()
    settled(win, "the map editor (Done)", lambda: win.click(620, 470))

    # Layer 1 of the example exists: 0 goes up to it, 8 deletes it (OK), and
    # 0 then offers to make it anew (OK).
    win.step("layer 1 (key 0)", lambda: win.key("0"))
    win.step("the question to delete it (key 8)", lambda: win.key("8", seen=PRESS))
    win.step("deleting it (o)", lambda: win.key("o", seen=NOTHING))
    win.step("the offer to make it (key 0)", lambda: win.key("0", seen=PRESS))
    win.step("making it (o)", lambda: win.key("o", seen=NOTHING))

    # The brush, current since the grab, stamped with its corner on screen
    # cell (10, 5): map cells (10..16, 35..37) of layer 1.
    settled(win, "the stamp", lambda: win.stroke([(168, 88)]))

    # RESIZE (bottom row of box 4): anchor 9, 110 x 70, "&Resize". The
    # dialog's frame is at (160, 140).
    settled(win, "the resize dialog (RESIZE)", lambda: win.click(250, 470, seen=PRESS))
    win.gui_click(260, 250)
    win.gui_click(370, 185)
    retype(win, 6, "0110")
    win.gui_click(370, 217)
    retype(win, 6, "0070")
    win.pointer_to(*ASIDE)
    t.keep_picture(win.wait_still(seconds=20), "resize", DIALOG_BOX)
    settled(win, "the resize (&Resize)", lambda: win.gui_click(200, 308))

    # EXPORT (bottom row of box 5): the five check boxes, "&Export", then the
    # generic name typed into the file selector.
    settled(win, "the export dialog (EXPORT)", lambda: win.click(330, 470, seen=PRESS))
    for y in (173, 183, 193, 203, 213):
        win.gui_click(180, y)
    win.pointer_to(*ASIDE)
    t.keep_picture(win.wait_still(seconds=20), "export", DIALOG_BOX)
    settled(win, "the export file selector (&Export)", lambda: win.gui_click(200, 308))
    retype(win, 120, os.path.join(out, "lvl"))
    win.key("Return", seen=NOTHING)
    lvl_tga = os.path.join(out, "lvl.TGA")
    e2e.wait_for_file(lvl_tga, "the export files", 20)

    # The block picker (right button) and the author dialog (i), for the
    # guide's pictures only: each is left again as it was (the picker by the
    # right button twice more, through the anim page; the dialog by Done).
    if e2e.SCREENS_DIR:
        def right_click():
            win.click(*ASIDE, button=3)
        picker = settled(win, "the block picker (right button)", right_click)
        t.keep_picture(picker, "block_picker", (0, 0, 640, 480))
        settled(win, "the anim page of the picker (right button)", right_click)
        settled(win, "the map editor (right button)", right_click)
        author = win.step("the author dialog (i)", lambda: win.key("i", seen=PRESS))
        t.keep_picture(author, "author", (160, 178, 320, 125))
        settled(win, "the map editor (Done)", lambda: win.gui_click(443, 283))

    # SAVE (bottom row of box 2) under a new name, then quit.
    settled(win, "the save file selector (SAVE)", lambda: win.click(100, 470, seen=PRESS))
    retype(win, 120, os.path.join(out, "saved.fmp"))
    win.key("Return", seen=NOTHING)
    saved = os.path.join(out, "saved.fmp")
    e2e.wait_for_file(saved, "the saved map", 20)
    win.wait_still(seconds=20)
    win.step("the quit question (ESC)", lambda: win.key("Escape", seen=PRESS))
    win.key("o", seen=NOTHING)
    z.expect_exit(0)

    expect_files(out)


e2e.main(test)
