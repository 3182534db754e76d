"""One press acts once, beyond the map editor's own dialogs: ESC that closes
the SCREEN mode selector, the "Make layer" offer or the export dialog's file
selector is not seen again by the map editor (which would ask "Sure you
want to quit?"); ESC in the block editor's IMPORT file selector leaves the
user in the block editor; and letters and ESC typed in the anim editor, the
frame editor and the animation preview do not act on the next export
dialog, which stays open. Each with a short press and a long one."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import WHITE  # noqa: E402

# How ESC is pressed: let go at once, or held while the program's own loop
# polls twice more, so that the screen that read ESC's going down has left
# it still down.
PRESSES = ["short", "long"]


def press_escape(win, press, what, seen=e2e.NOTHING):
    """ESC pressed short or long, for `what` comes after it."""
    win.hold_key("Escape", None if press == "short" else
                 lambda: e2e.polled_with_key_held(win, what), seen=seen)


def changes_after(win, step, what):
    """Runs the step and waits until the window changes."""
    before = win.snapshot()
    step()
    return win.wait_for_change(before, what)


def back_to(win, picture, what, gui_probe=None):
    """Waits until the window shows `picture` again, and shows that nothing
    more happens: a screen of the program's own goes on polling (a quit
    question, or a screen acting on a stale key, would stop it). Allegro's
    GUI leaves no trace of its reading: there `gui_probe`, a key and the
    picture it gives, is pressed, and once the GUI shows that picture it has
    read every key before it too, and none of them acted."""
    win.wait_for_picture(picture, what, 10)
    if gui_probe:
        key, probed = gui_probe
        win.key(key, seen=e2e.NOTHING)
        win.wait_for_picture(probed, f"{what}, once it has read {key}", 10)
    else:
        win.expect_polling(f"after {what}")
        win.wait_for_picture(picture, f"{what}, once it has polled")


def open_mode_selector(win):
    """SCREEN shows a warning first; its OK opens the mode selector."""
    changes_after(win, lambda: win.click(330, 458, seen=e2e.PRESS), "the SCREEN warning")
    warning = win.wait_still("the warning to be drawn")
    win.key("o", seen=e2e.NOTHING)
    win.wait_for_change(warning, "the mode selector")


def open_make_layer(win):
    """Layer up from the top existing layer offers "Make layer #2?"."""
    changes_after(win, lambda: win.key("0", seen=e2e.PRESS), "the Make layer offer")


def open_export_selector(win):
    """The export dialog's Export button (shortcut e) opens its file selector."""
    changes_after(win, lambda: win.click(330, 472, seen=e2e.PRESS), "the export dialog")
    dialog = win.wait_still("the export dialog to be drawn")
    win.key("e", seen=e2e.NOTHING)
    win.wait_for_change(dialog, "the export file selector")


# what ESC closes from the map editor, where the pointer is, how it is opened
OPENERS = [
    ("the SCREEN mode selector", (330, 458), open_mode_selector),
    ("the Make layer offer", (300, 200), open_make_layer),
    ("the export file selector", (330, 472), open_export_selector),
]


def test(t):
    work = t.copy(e2e.DEMO, "work.fmp")
    work_sum = e2e.sha256(work)

    t.start_x()
    z = t.start("work.fmp")
    win = z.window()
    win.wait_for_colour(5000, WHITE)

    # The export dialog as it opens on a clean start, to compare with later.
    # The demo map has layers 0 and 1: the editor goes to layer 1, the top
    # one, before everything, so that layer up there offers to make layer 2.
    win.focus()
    win.wait_for_screen("map")
    win.move(300, 200)
    changes_after(win, lambda: win.key("0"), "layer 1")
    win.move(330, 472)
    editor = win.wait_still()
    changes_after(win, lambda: win.click(330, 472, seen=e2e.PRESS), "the export dialog")
    export_dialog = win.wait_still("the export dialog to be drawn")
    # Tab moves the focus to the next object: the probe of the dialog's
    # reading of the keys.
    win.key("Tab", seen=e2e.NOTHING)
    win.wait_for_change(export_dialog, "the focus to move in the export dialog (Tab)")
    export_tabbed = win.wait_still("the export dialog to be drawn with the focus moved")
    win.hold_key("Escape")
    back_to(win, editor, "the editor after the first export dialog")

    for press in PRESSES:
        for what, (x, y), open_it in OPENERS:
            e2e.log(f"{what}, a {press} ESC")
            win.move(x, y)
            editor = win.wait_still()
            open_it(win)
            win.wait_still(f"{what} to be drawn")
            press_escape(win, press, f"the editor after {what}")
            back_to(win, editor, f"the editor's own picture after {what} (no quit question)")

        e2e.log(f"the block editor's IMPORT file selector, a {press} ESC")
        win.move(300, 200)
        editor = win.wait_still()
        changes_after(win, lambda: win.key("2"), "the block editor")
        blocks = win.wait_still("the block editor to be drawn")
        changes_after(win, lambda: win.key("i", seen=e2e.PRESS), "the import file selector")
        win.wait_still("the import file selector to be drawn")
        press_escape(win, press, "the block editor after its import selector")
        back_to(win, blocks, "the block editor after its import selector")
        win.key("Escape")
        back_to(win, editor, "the editor after the block editor")

        e2e.log(f"letters and ESC in the anim screens, a {press} ESC, then EXPORT")
        win.move(330, 472)
        editor = win.wait_still()
        win.key("3")
        win.wait_for_screen("anims")
        win.key("c", "e")
        win.wait_for_screen("frames")
        win.key("c", "e", "x")
        press_escape(win, press, "the anim editor", seen=e2e.RELEASE)
        win.wait_for_screen("anims")
        press_escape(win, press, "the editor after the anim screens", seen=e2e.RELEASE)
        back_to(win, editor, "the editor after the anim screens")
        changes_after(win, lambda: win.key("a"), "the animation preview")
        win.key("c", "e")
        press_escape(win, press, "the editor after the preview", seen=e2e.RELEASE)
        back_to(win, editor, "the editor after the preview")
        changes_after(win, lambda: win.click(330, 472, seen=e2e.PRESS), "the export dialog")
        back_to(win, export_dialog, "the export dialog, open and untouched",
                gui_probe=("Tab", export_tabbed))
        win.hold_key("Escape")
        back_to(win, editor, "the editor after the export dialog")

    e2e.quit_map_editor(win)
    if e2e.sha256(work) != work_sum:
        e2e.fail("the map changed")
    if os.path.exists(t.path("work.BAK")):
        e2e.fail("something was saved")


e2e.main(test)
