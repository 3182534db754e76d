"""The real program's window title says what is open: "Zorwick - new map"
before a project has a file, "Zorwick - NAME" for the map file opened (its
name without folders), with " *" while the document holds changes not saved:
after a stroke, gone when Ctrl+Z takes it back, there again after Ctrl+Y, and
gone once SAVE has written the map under its new name."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import cell_centre  # noqa: E402

SAVE = (100, 472)


def test(t):
    t.start_x()
    # Without a file: the new-project question, under a new map's title.
    z = t.start()
    win = z.window()
    e2e.wait_for_title(win, "Zorwick - new map")
    z.kill()

    os.makedirs(t.path("maps"))
    opened = e2e.make_test_map(t.path("maps", "level.fmp"))
    z = t.start(opened)
    win = z.window()
    win.wait_for_screen("map")
    e2e.wait_for_title(win, "Zorwick - level.fmp")

    win.stroke([(cell_centre(x), cell_centre(4)) for x in range(3, 6)])
    e2e.wait_for_title(win, "Zorwick - level.fmp *")
    win.key("ctrl+z")
    e2e.wait_for_title(win, "Zorwick - level.fmp")
    win.key("ctrl+y")
    e2e.wait_for_title(win, "Zorwick - level.fmp *")

    win.move(*SAVE)
    before = win.wait_still()
    win.click(*SAVE, seen=e2e.PRESS)
    win.wait_for_change(before, "the save file selector")
    win.erase(300)
    win.type_text(t.path("saved.fmp"), delay=8)
    win.key("Return", seen=e2e.NOTHING)
    e2e.wait_for_title(win, "Zorwick - saved.fmp")

    e2e.quit_map_editor(win, stdout="")


e2e.main(test)
