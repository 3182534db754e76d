"""The real program opens the example map in a window of the map's screen
size, asks before quitting on ESC, and ends quietly with status 0 on OK."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402


def test(t):
    t.start_x()
    z = t.start(e2e.require_file(e2e.DEMO))
    win = z.window()
    win.expect_size(640, 480)

    # ESC brings up the quit question, a white box of some 300 x 60 pixels.
    before = win.snapshot()
    win.key("Escape", seen=e2e.PRESS)
    win.wait_for_change(before)
    win.wait_for_colour(before.count(e2e.WHITE) + 8000, e2e.WHITE)
    z.expect_running("on ESC without waiting for the answer")

    win.key("o", seen=e2e.NOTHING)
    z.expect_exit(0, "")
    if z.stderr:
        e2e.fail(f"unexpected output on stderr: {z.stderr}")


e2e.main(test)
