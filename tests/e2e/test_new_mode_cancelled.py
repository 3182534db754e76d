"""Started without a file, the real program opens a 640 x 480 window whose
mode selector offers 320 x 200. NEW, then Cancel in the selector: the map
parameter dialog stands in the middle of the window, and the new project's
editor fills all of it, the wide panel along the bottom, until ESC and OK
end the program with status 0.

With ZORWICK_SCREENS_DIR set, the editor is saved there as
new_mode_cancelled.png."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import BLACK, WHITE  # noqa: E402

# The dialog's 320 x 200 frame in the middle of the window, not at its corner.
DIALOG_IN_THE_MIDDLE = [((160, 140), BLACK), ((170, 150), WHITE), ((478, 338), BLACK)]
# The new map is colour 0 everywhere above the panel, the panel's white
# boxes along the window's bottom edge.
EDITOR_FILLS_WINDOW = [((10, 452), WHITE), ((1, 478), WHITE), ((630, 478), WHITE),
                       ((10, 188), BLACK), ((1, 199), BLACK), ((320, 240), BLACK),
                       ((630, 440), BLACK)]


def test(t):
    t.start_x()
    z = t.start()
    win = z.window()
    win.expect_size(640, 480)

    question = win.wait_for_colour(640 * 480 * 9 // 10, WHITE, "the new-or-load question", 20)
    win.key("n", seen=e2e.NOTHING)

    # The selector, 640 x 480 layout: Cancel under OK on the right.
    win.wait_for_change(question, "the mode selector", 20)
    selector = win.wait_still("the mode selector to be drawn")
    win.gui_click(408, 295)
    win.pointer_to(639, 1)

    win.wait_for_change(selector, "the map parameter dialog", 20)
    dialog = win.wait_still("the map parameter dialog to be drawn")
    z.expect_running("when the selector was cancelled")
    if win.size() != (640, 480):
        e2e.fail("the window changed its size")
    for (x, y), rgb in DIALOG_IN_THE_MIDDLE:
        if dialog.pixel(x, y) != rgb:
            e2e.fail(f"the dialog's frame is not in the middle: ({x}, {y}) is "
                     f"{dialog.pixel(x, y)}, not {rgb}")
    win.key("o", seen=e2e.NOTHING)

    editor = win.wait_for(lambda p: p.matches(EDITOR_FILLS_WINDOW),
                          "the editor to fill the 640 x 480 window", 20)
    t.keep_picture(editor, "new_mode_cancelled")

    win.key("Escape", seen=e2e.PRESS)
    win.wait_for_change(editor, "the quit question", 20)
    z.expect_running("on ESC without waiting for the answer")
    win.key("o", seen=e2e.NOTHING)
    z.expect_exit(0, "")


e2e.main(test)
