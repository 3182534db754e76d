"""EXPORT in the real map editor writes its ticked files as one set. With
all five ticked and one of them impossible to write (a folder stands at the
MAR file's name), the alert "WARNING: Not everything exported" comes, its OK
gives back the editor, and none of the five is written: the files of an
earlier export keep their bytes. With the folder gone, the same export
writes all five, with no alert."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

EXTENSIONS = ("CMA", "ABD", "GFX", "MAR", "TGA")
EXPORT_BUTTON = (330, 470)
CHECK_BOXES_X, CHECK_BOXES_Y = 180, (173, 183, 193, 203, 213)
EXPORT_IN_DIALOG = (200, 308)


def folder_state(folder):
    """Every entry of a folder: a file by its bytes, a folder as such."""
    state = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        state[name] = "folder" if os.path.isdir(path) else open(path, "rb").read()
    return state


def export(win, generic, tick):
    """EXPORT, the check boxes clicked (with `tick`), "&Export", the generic
    name typed into the file selector and Return. Gives the editor's picture
    from before and the selector's."""
    win.move(*EXPORT_BUTTON)
    editor = win.wait_still()
    win.click(*EXPORT_BUTTON, seen=e2e.PRESS)
    win.wait_for_change(editor, "the export dialog")
    if tick:
        for y in CHECK_BOXES_Y:
            win.gui_click(CHECK_BOXES_X, y)
    dialog = win.wait_still("the export dialog to come to rest")
    win.gui_click(*EXPORT_IN_DIALOG)
    win.wait_for_change(dialog, "the file selector")
    win.erase(300)
    win.type_text(generic, delay=8)
    selector = win.snapshot()
    win.key("Return", seen=e2e.NOTHING)
    return editor, selector


def test(t):
    work = t.path("work")
    os.mkdir(work)
    e2e.make_test_map(os.path.join(work, "level.fmp"))
    generic = os.path.join(work, "lvl")

    # An earlier export, each file holding its own name, and a folder where
    # the new MAR file would go.
    for ext in EXTENSIONS:
        if ext != "MAR":
            with open(f"{generic}.{ext}", "wb") as f:
                f.write(f"earlier {ext}".encode())
    os.mkdir(f"{generic}.MAR")
    before = folder_state(work)

    t.start_x()
    z = t.start("level.fmp", cwd=work)
    win = z.window()
    win.expect_size(640, 480)
    win.wait_for_colour(5000, e2e.WHITE)

    editor, selector = export(win, generic, tick=True)
    win.wait_for_change(selector, "the selector to go")
    win.pointer_to(639, 300)
    alert = win.wait_still("the warning to be drawn")
    if alert == editor:
        e2e.fail("no warning after an export that could not write the MAR file")
    win.pointer_to(*EXPORT_BUTTON)
    win.key("o", seen=e2e.NOTHING)
    win.wait_for_picture(editor, "the editor after the warning")
    z.expect_running("after the warning")
    if folder_state(work) != before:
        changed = [n for n, v in folder_state(work).items() if before.get(n) != v]
        e2e.fail(f"a failed export changed {changed}: none of the set may be written")
    e2e.log("an export that could not write one file wrote none, the earlier ones kept")

    # The ticks are kept; with room for every file the same export writes
    # them all and says nothing.
    shutil.rmtree(f"{generic}.MAR")
    editor, selector = export(win, generic, tick=False)

    def all_written():
        state = folder_state(work)
        return all(isinstance(state.get(f"lvl.{ext}"), bytes) and
                   not state[f"lvl.{ext}"].startswith(b"earlier") for ext in EXTENSIONS)
    e2e.wait_until(all_written, "the five side files")
    win.pointer_to(*EXPORT_BUTTON)
    win.wait_for_picture(editor, "the editor, with no warning, after the export")
    # The test map: a colour map of 768 bytes, 40 x 30 cells of 2 bytes.
    sizes = {ext: os.path.getsize(f"{generic}.{ext}") for ext in EXTENSIONS}
    if sizes["CMA"] != 768 or sizes["MAR"] != 40 * 30 * 2:
        e2e.fail(f"unexpected side file sizes {sizes}")
    if sorted(os.listdir(work)) != sorted(["level.fmp"] + [f"lvl.{e}" for e in EXTENSIONS]):
        e2e.fail(f"files left beside the export: {sorted(os.listdir(work))}")

    e2e.quit_map_editor(win, stdout="")


e2e.main(test)
