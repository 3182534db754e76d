"""Started without a file, the real program asks NEW or LOAD; NEW opens the
mode selector, where 800 x 600 at 16 bits is picked with the mouse; the map
parameter dialog is accepted with its presets (key o), and the editor then
runs on the new project until ESC and o end it with status 0.

With ZORWICK_SCREENS_DIR set, the question, the selector and the dialog are
also saved there as PNG pictures for the user guide."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import BLACK, WHITE  # noqa: E402


def test(t):
    t.start_x()
    z = t.start()
    win = z.window()
    win.expect_size(640, 480)

    # The question stands on a screen cleared to white.
    question = win.wait_for_colour(640 * 480 * 9 // 10, WHITE, "the new-or-load question", 20)
    t.keep_picture(question, "new_project_question", (180, 196, 280, 88))
    win.key("n", seen=e2e.NOTHING)

    # The selector, 640 x 480 layout: the resolution list's rows start at
    # (395, 193) and the depth list's at (260, 271), 8 pixels apart.
    win.wait_for_change(question, "the mode selector", 20)
    selector = win.wait_still("the mode selector to be drawn")
    win.gui_click(395, 225)  # 800x600
    win.gui_click(260, 287)  # 16 bpp
    win.pointer_to(1, 1)
    picked = win.wait_still("the picks to be drawn")
    if picked == selector:
        e2e.fail("the selector showed no change after the picks")
    t.keep_picture(picked, "new_project_mode", (160, 156, 320, 168))
    win.gui_click(408, 272)  # OK

    # The new mode is a window of 800 x 600, with the dialog's 320 x 200 frame
    # in its middle.
    win = z.window(size=(800, 600))
    win.wait_for_colour(45000, WHITE, "the map parameter dialog", 20)
    win.pointer_to(1, 1)
    dialog = win.wait_still("the dialog to be drawn")
    if dialog.pixel(240, 200) != BLACK:
        e2e.fail("no frame corner at (240, 200)")
    if dialog.pixel(250, 210) != WHITE:
        e2e.fail("the frame is not white inside")
    t.keep_picture(dialog, "new_project", (240, 200, 320, 200))
    win.key("o", seen=e2e.NOTHING)

    # The editor runs on the new project: the dialog goes, and ESC asks first.
    win.wait_for_change(dialog, "the editor", 20)
    z.expect_running("instead of opening the editor")
    editor = win.wait_still(seconds=20)
    win.key("Escape", seen=e2e.PRESS)
    win.wait_for_colour(editor.count(WHITE) + 8000, WHITE, "the quit question", 20)
    z.expect_running("on ESC without waiting for the answer")
    win.key("o", seen=e2e.NOTHING)
    z.expect_exit(0, "")
    # Listing the drivers in the selector makes Xlib note the X extensions the
    # virtual display lacks; anything else on stderr is a fault.
    others = [line for line in z.stderr.splitlines()
              if not re.match(r'^Xlib:  extension ".*" missing on display', line)]
    if others:
        e2e.fail("unexpected output on stderr: " + "\n".join(others))


e2e.main(test)
