"""One press acts once: ESC that closes the author dialog, the SAVE or LOAD
file selector, the SCREEN warning or the export dialog is not seen again by
the map editor, which would then ask "Sure you want to quit?". Each is tried
with a short press and a long one; afterwards the editor shows exactly its
own picture again and goes on polling, and a last ESC, answered with o,
quits with status 0 and the map untouched."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402


def open_load(win, x, y):
    """LOAD asks first whether the open project may go; o opens the selector."""
    before = win.snapshot()
    win.click(x, y, seen=e2e.PRESS)
    win.wait_for_change(before, "the question before LOAD")
    question = win.wait_still("the question to be drawn")
    win.key("o", seen=e2e.NOTHING)
    win.wait_for_change(question, "the load file selector")


def click(win, x, y):
    win.click(x, y, seen=e2e.PRESS)


def key_i(win, _x, _y):
    win.key("i", seen=e2e.PRESS)


# what ESC closes, where the pointer is, how it is opened from the editor
OPENERS = [
    ("the author dialog", (300, 200), key_i),
    ("the SAVE file selector", (100, 472), click),
    ("the SCREEN warning", (330, 458), click),
    ("the LOAD file selector", (100, 458), open_load),
    ("the export dialog", (330, 472), click),
]
# How ESC is pressed: let go at once, or held while the program's own loop
# polls twice more, so that the screen that read ESC's going down has left
# it still down.
PRESSES = ["short", "long"]


def test(t):
    opened = e2e.make_test_map(t.path("opened.fmp"))
    opened_sum = e2e.sha256(opened)

    t.start_x()
    z = t.start("opened.fmp")
    win = z.window()
    # The wide panel's boxes are white: wait for them before acting.
    win.wait_for_colour(5000, e2e.WHITE)

    for press in PRESSES:
        for what, (x, y), open_it in OPENERS:
            e2e.log(f"{what}, a {press} ESC")
            win.focus()
            win.move(x, y)
            editor = win.wait_still()
            open_it(win, x, y)
            win.wait_for_change(editor, what)
            win.wait_still(f"{what} to be drawn")
            after = f"after {what}, a {press} ESC"
            win.hold_key("Escape", None if press == "short" else
                         lambda: e2e.polled_with_key_held(win, after))
            win.wait_for_picture(editor, f"the editor's own picture {after} (no quit question)", 10)
            win.expect_polling(after)
            win.wait_for_picture(editor, f"the editor's own picture {after}, once it has polled")

    e2e.quit_map_editor(win)
    if e2e.sha256(opened) != opened_sum:
        e2e.fail("the opened map changed")
    if os.path.exists(t.path("opened.BAK")):
        e2e.fail("something was saved")


e2e.main(test)
