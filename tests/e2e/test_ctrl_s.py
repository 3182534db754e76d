"""Ctrl+S in the real map editor. On a map opened from a file it saves over
that file without a question, keeping the file it replaces under the backup
name, and editing goes on with the picture as it was. A Ctrl+S that cannot
save (a folder stands at the backup name) shows the alert that says why; its
OK gives back the editor, the file on disk untouched, and once the folder is
gone Ctrl+S saves both strokes. A new project, which has no file yet, asks
with SAVE's file selector; the name given there is the project's file, and
the next Ctrl+S saves over it without asking."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import WHITE, cell_centre  # noqa: E402


def stroked(rows):
    """The test map with block 3 along columns 2 to 7 of these rows."""
    def cell(x, y):
        if y in rows and 2 <= x <= 7:
            return 3 * e2e.BLOCK_CELL
        return (2 if e2e.in_test_map_rectangle(x, y) else 1) * e2e.BLOCK_CELL
    return e2e.cells_text(*e2e.TEST_MAP_SIZE, cell)


def stroke_row(win, row):
    before = win.wait_still()
    win.stroke([(cell_centre(x), cell_centre(row)) for x in range(2, 8)])
    win.wait_for_change(before, f"the stroke along row {row}")
    win.pointer_to(639, 300)
    return win.wait_still(f"the editor after the stroke along row {row}")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def opened_map(t):
    work = t.path("work")
    os.mkdir(work)
    opened = e2e.make_test_map(os.path.join(work, "opened.fmp"))
    backup = os.path.join(work, "opened.BAK")
    pristine = shutil.copyfile(opened, t.path("pristine.fmp"))

    z = t.start("opened.fmp", cwd=work)
    win = z.window()
    win.expect_size(640, 480)
    win.wait_for_colour(5000, WHITE)

    # Ctrl+S after a stroke: the file holds it, the backup is the file opened,
    # and nothing covers the editor.
    stroke_row(win, 3)
    win.key("ctrl+s")
    e2e.wait_until(lambda: os.path.exists(backup) and e2e.MapFile.complete(opened),
                   "Ctrl+S to save opened.fmp and keep opened.BAK")
    if not e2e.same_bytes(backup, pristine):
        e2e.fail("opened.BAK is not the file opened")
    if e2e.dump_cells(opened) != stroked({3}):
        e2e.fail("opened.fmp does not hold the stroke")
    win.expect_polling("after Ctrl+S", at=(639, 300))

    # A folder at the backup name: the alert says why, OK gives the editor
    # back, and the file on disk is as it was.
    os.remove(backup)
    os.mkdir(backup)
    editor = stroke_row(win, 5)
    saved = read(opened)
    win.key("ctrl+s", seen=e2e.PRESS)
    win.wait_for_change(editor, "the alert of a Ctrl+S that cannot keep a backup")
    alert = win.wait_still("the alert to be drawn")
    z.expect_running("on a Ctrl+S that failed")
    if alert.count(WHITE) <= editor.count(WHITE):
        e2e.fail("no alert box over the editor")
    win.key("o", seen=e2e.NOTHING)
    win.wait_for_picture(editor, "the editor as it was after the alert")
    win.expect_polling("after the alert", at=(639, 300))
    if read(opened) != saved or not os.path.isdir(backup):
        e2e.fail("the failed Ctrl+S changed opened.fmp or its backup folder")

    # With the folder gone, Ctrl+S saves both strokes.
    os.rmdir(backup)
    win.key("ctrl+s")
    e2e.wait_until(lambda: os.path.isfile(backup) and e2e.MapFile.complete(opened),
                   "the second Ctrl+S to save")
    if e2e.dump_cells(opened) != stroked({3, 5}):
        e2e.fail("opened.fmp does not hold both strokes")
    if read(backup) != saved:
        e2e.fail("opened.BAK is not the file the first Ctrl+S wrote")
    e2e.quit_map_editor(win, stdout="")


def new_project(t):
    named = t.path("named.fmp")
    z = t.start()
    win = z.window()
    question = win.wait_for_colour(640 * 480 * 9 // 10, WHITE, "the new-or-load question", 20)
    win.key("n", seen=e2e.NOTHING)
    win.wait_for_change(question, "the mode selector", 20)
    win.wait_still("the mode selector to be drawn")
    win.gui_click(408, 272)  # OK: the mode offered, 320 x 200 at 8 bits
    win = z.window(size=(320, 200))
    dialog = win.wait_still("the map parameter dialog", seconds=20)
    win.key("o", seen=e2e.NOTHING)
    win.wait_for_change(dialog, "the editor on the new project", 20)
    win.pointer_to(319, 100)
    editor = win.wait_still("the editor on the new project", seconds=20)

    # Ctrl+S opens SAVE's selector; the name typed there is saved.
    win.key("ctrl+s", seen=e2e.PRESS)
    win.wait_for_change(editor, "the save selector of Ctrl+S")
    win.pointer_to(319, 100)
    win.wait_still("the selector to be drawn")
    win.erase(40)
    win.type_text(named, delay=20)
    win.key("Return", seen=e2e.NOTHING)
    e2e.wait_until(lambda: e2e.MapFile.complete(named), "named.fmp to be written")
    win.wait_for_picture(editor, "the editor after the save")
    first = read(named)
    if e2e.MapFile(named).width != 100:
        e2e.fail("named.fmp is not the new 100 x 100 map")

    # Now the project's own file: Ctrl+S saves over it, asking nothing.
    win.key("ctrl+s")
    e2e.wait_until(lambda: os.path.isfile(t.path("named.BAK")) and e2e.MapFile.complete(named),
                   "the second Ctrl+S to save over named.fmp")
    if read(t.path("named.BAK")) != first:
        e2e.fail("named.BAK is not the first save")
    win.expect_polling("after the second Ctrl+S, which asks nothing")
    e2e.quit_map_editor(win, stdout="")


def test(t):
    t.start_x()
    opened_map(t)
    new_project(t)


e2e.main(test)
