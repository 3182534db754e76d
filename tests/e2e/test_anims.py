"""The anim screens in the real program: from the map editor, make a new anim
of three frames in the anim and frame editors and set it to LOOPF, paint it
on the map, run the preview for a moment, save, and read the saved file
back: the anim with its type and frames, and the painted anim cells.

With ZORWICK_SCREENS_DIR set, the anim editor, the frame editor and the
preview are also saved there as anim_editor.png, anim_frames.png and
anim_preview.png for the user guide."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import WHITE, cell_centre  # noqa: E402


def changes_after(win, step, what):
    """Runs the step and waits until the window shows its effect."""
    before = win.snapshot()
    step()
    return win.wait_for_change(before, what)


def keep_picture(t, win, name, settle=True):
    """When asked to, saves the window as <name>.png, with the pointer moved
    off the picture and, unless the screen is animating, the drawing settled."""
    if not e2e.SCREENS_DIR:
        return
    win.pointer_to(639, 300)
    t.keep_picture(win.wait_still() if settle else win.snapshot(), name)


def anims(m):
    """The anim records of a saved map, from the end of ANDT downward to the
    end marker, and the frame entry at a (negative) position from its end."""
    andt = m.chunk("ANDT")
    records = []
    while andt[len(andt) - 16 * (len(records) + 1)] != 0xFF:
        start = len(andt) - 16 * (len(records) + 1)
        records.append(struct.unpack("<BbbBiii", andt[start:start + 16]))

    def entry(pos):
        return struct.unpack("<i", andt[len(andt) + pos:len(andt) + pos + 4])[0]
    return records, entry


def test(t):
    work = t.copy(e2e.DEMO, "work.fmp")
    t.start_x()
    z = t.start("work.fmp")
    win = z.window()
    win.expect_size(640, 480)

    win.wait_for_screen("map")
    win.key("3")
    win.wait_for_screen("anims")
    win.key(*["Right"] * 8)  # to the last anim
    changes_after(win, lambda: win.key("n"), "a new anim after it")
    win.key("e")  # its frame editor
    win.wait_for_screen("frames")
    # Insert mode: the block strip; blocks 5, 6 and 7 sit in its first row.
    changes_after(win, lambda: win.click(320, 240, button=3), "the block strip")
    for block in (5, 6, 7):
        win.click(cell_centre(block), 8)
    win.click(320, 240, button=3)  # back, three frames shown
    win.wait_for_screen("frames")
    changes_after(win, lambda: win.click(36, 8), "the type field: NONE -> LOOPF")
    keep_picture(t, win, "anim_frames")
    win.key("Escape")  # back to the anim editor
    win.wait_for_screen("anims")
    keep_picture(t, win, "anim_editor")
    win.key("Escape")  # back to the map editor
    win.wait_for_screen("map")

    # Paint the new anim along a row of the map.
    changes_after(win, lambda: win.stroke([(cell_centre(x), 104) for x in range(2, 8)]),
                  "the painted anim")

    # The preview: its instruction line appears, and the anims move.
    shown = changes_after(win, lambda: win.key("a"), "the preview")
    win.wait_for_change(shown, "the anims to move")
    keep_picture(t, win, "anim_preview", settle=False)
    win.key("Escape")
    win.wait_for_screen("map")

    # SAVE (the wide panel's second box, bottom row), then the file selector's
    # OK on the name it offers, the map's own; the old file becomes the backup.
    before = win.snapshot()
    win.click(100, 470, seen=e2e.PRESS)
    win.wait_for_colour(before.count(WHITE) + 20000, WHITE, "the save file selector")
    win.key("Return", seen=e2e.NOTHING)
    e2e.wait_for_file(t.path("work.BAK"), "the backup of the old map", min_size=0)
    e2e.wait_until(lambda: e2e.MapFile.complete(work), "the saved map")
    win.wait_for_screen("map")
    e2e.quit_map_editor(win)

    m = e2e.MapFile(work)
    records, entry = anims(m)
    if not records:
        e2e.fail("the saved file holds no anims")
    n = len(records) - 1  # the new anim is the last one
    kind, delay, counter, _user, current, first, end = records[n]
    frames = [entry(p) // 32 for p in range(first, end, 4)]
    e2e.log(f"anim {n} of {len(records)}: type {kind}, delay {delay}, frames {frames}, "
            f"reference {entry(first - 4) // 32}")
    if kind != 1:
        e2e.fail(f"the new anim has type {kind}, expected LOOPF")
    if frames != [5, 6, 7]:
        e2e.fail(f"the new anim has frames {frames}, expected [5, 6, 7]")
    if current != first or counter != delay:
        e2e.fail("the new anim is not saved in its starting state")

    cells = m.cells(0)
    painted = [i for i, v in enumerate(cells) if v == -16 * (n + 1)]
    e2e.log(f"cells of the new anim: {[(i % m.width, i // m.width) for i in painted]}")
    if len(painted) < 4:
        e2e.fail(f"only {len(painted)} cells of the new anim are painted")
    rows = {i // m.width for i in painted}
    if len(rows) != 1:
        e2e.fail(f"the new anim is painted over rows {sorted(rows)}")
    # Every cell the stroke went through: screen cells 2 to 7 of row 6 of the
    # view the example map opens on.
    demo = e2e.MapFile(e2e.DEMO)
    view_x, view_y = demo.i16("EDHD", 0), demo.i16("EDHD", 2)
    stroke = [(view_y + 6) * m.width + view_x + x for x in range(2, 8)]
    if painted != stroke:
        e2e.fail(f"the stroke painted cells {painted}, expected {stroke}")


e2e.main(test)
