"""LOAD in the real map editor of a file that is not a map, then (from the
new-or-load question that follows) of a map the reader refuses as too new:
each time an alert tells why and the new-or-load question comes back, the
program still running. A good map then loads from the question, the editor
edits it, and ESC and OK end the program with status 0 and nothing
reported: the failures were told, not left for the report.

With ZORWICK_SCREENS_DIR set, the first alert is saved there as
load_failure.png."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402


def white_screen(picture):
    """The new-or-load question stands on a screen cleared to white."""
    return picture.count(e2e.WHITE) >= 640 * 480 * 9 // 10


def pick_file(win, path):
    """Types a path into the open file selector and takes it; gives the
    selector's picture with the path typed."""
    win.erase(255)
    win.type_text(path)
    selector = win.snapshot()
    win.key("Return", seen=e2e.NOTHING)
    return selector


def expect_alert_then_question(t, win, what, selector, question, picture=None):
    """After a file that does not load: an alert (not the selector, not the
    question), the program running; its OK brings back the question, whose
    picture it gives."""
    win.wait_for_change(selector, f"the selector to go after {what}")
    win.pointer_to(639, 300)
    alert = win.wait_still(f"the alert for {what} to be drawn")
    win.program.expect_running(f"on {what}")
    if white_screen(alert):
        if question is None:
            e2e.fail(f"no alert for {what}: the question came at once")
        if alert == question:
            e2e.fail(f"no alert for {what}")
    if picture:
        t.keep_picture(alert, picture)
    win.key("o", seen=e2e.NOTHING)
    if question:
        win.wait_for_picture(question, f"the new-or-load question after {what}")
    else:
        win.wait_for(white_screen, f"the new-or-load question after {what}")
        win.pointer_to(639, 300)
        question = win.wait_still("the new-or-load question to be drawn")
    win.program.expect_running(f"after telling {what}")
    return question


def map_shown(picture):
    """The wide panel's first box is white; the map's cells are not."""
    return picture.pixel(10, 452) == e2e.WHITE and picture.pixel(8, 8) != e2e.WHITE


def test(t):
    # A 40 x 30 map of 16 x 16 blocks for 640 x 480, opened first and loaded
    # last; notes.fmp is text; too_new.fmp is the same map with the format
    # version in its MPHD chunk raised past what the reader knows.
    opened = e2e.make_test_map(t.path("opened.fmp"))
    notes = t.write("notes.fmp", "These are notes, not a map.\n")
    too_new = e2e.map_with(opened, t.path("too_new.fmp"), "MPHD", 0, "<B", 1)
    if e2e.run_command([e2e.MAP_CELLS, "dump", too_new], check=False).returncode == 0:
        e2e.fail("the reader still opens too_new.fmp")

    t.start_x()
    z = t.start("opened.fmp")
    win = z.window()
    win.expect_size(640, 480)
    win.wait_for_colour(5000, e2e.WHITE)

    # The editor's picture of the map, the pointer at the right edge.
    win.focus()
    win.move(300, 200)
    win.move(639, 300)
    at_start = win.wait_still()

    # LOAD (top half of the second panel box), OK to losing the open project.
    win.move(100, 456)
    editor = win.wait_still()
    win.click(100, 456, seen=e2e.PRESS)
    win.wait_for_change(editor, "the question whether the project may go")
    erase = win.wait_still("the question to be drawn")
    win.key("o", seen=e2e.NOTHING)
    win.wait_for_change(erase, "the load file selector")
    win.wait_still("the load file selector to be drawn")
    selector = pick_file(win, notes)
    question = expect_alert_then_question(t, win, "a file that is not a map", selector, None,
                                          "load_failure")

    # LOAD in the question: the refused map.
    win.key("l", seen=e2e.NOTHING)
    win.wait_for_change(question, "the file selector from the question")
    win.wait_still("the file selector to be drawn")
    selector = pick_file(win, too_new)
    expect_alert_then_question(t, win, "a map too new to read", selector, question)

    # LOAD in the question again: the good map opens in the editor.
    win.key("l", seen=e2e.NOTHING)
    win.wait_for_change(question, "the file selector from the question")
    win.wait_still("the file selector to be drawn")
    pick_file(win, opened)
    win.wait_for(map_shown, "the loaded map in the editor")
    # The map's mode made a new window, where Allegro learns the pointer's
    # place only from motion it sees: the pointer is moved there until the
    # editor has seen it, and the editor then shows the map as it did at start.
    win = z.window()
    win.move(300, 200)
    win.move(639, 300)
    win.wait_for_picture(at_start, "the editor to show the loaded map as it did at start")

    e2e.quit_map_editor(win, stdout="")


e2e.main(test)
