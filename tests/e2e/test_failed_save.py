"""SAVE in the real map editor, after a stroke, to places where it cannot
succeed: a missing folder, a read-only folder, a full disk, a map whose
backup name is taken by a folder, and a name too long to keep. Each time an
alert tells why, its OK gives back the editor as it was, the program still
running, and the map already on disk there is untouched, with no other file
left beside it. A SAVE to a good place then holds the stroke, and ESC and OK
end the program with status 0 and nothing reported.

The read-only folder is a read-only bind mount and the full disk a tmpfs
smaller than two maps when the test runs as root (root writes through
permission bits), in a mount namespace of the test's own so that nothing
outlives it; otherwise the folder's write bits are taken away, and the full
disk, which then cannot be made, is left out (and logged)."""
import os
import shutil
import subprocess
import sys

AS_ROOT = os.getuid() == 0
if AS_ROOT and not os.environ.get("ZORWICK_E2E_IN_OWN_MOUNTS") and subprocess.run(
        ["unshare", "-m", "--propagation", "private", "true"], capture_output=True).returncode == 0:
    os.environ["ZORWICK_E2E_IN_OWN_MOUNTS"] = "1"
    os.execvp("unshare", ["unshare", "-m", "--propagation", "private", sys.executable, "-B",
                          *sys.argv])

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import cell_centre  # noqa: E402


def expected_cell(x, y):
    """Block 3 along row 3 from column 2 to 7 (the stroke), the rectangle of
    block 2, block 1 elsewhere."""
    if y == 3 and 2 <= x <= 7:
        return 3 * e2e.BLOCK_CELL
    return (2 if e2e.in_test_map_rectangle(x, y) else 1) * e2e.BLOCK_CELL


def files_in(folder):
    """The files and folders under a folder, for comparing before and after."""
    found = []
    for top, dirs, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(top, n), folder) for n in dirs + files]
    return sorted(found)


def press_save_and_type(win, name):
    """SAVE (bottom half of the second panel box), the name typed into the real
    file selector in place of the one offered, Return. Gives the editor's
    picture before SAVE and the selector's with the name typed."""
    win.move(100, 472)
    editor = win.wait_still()
    win.click(100, 472, seen=e2e.PRESS)
    win.wait_for_change(editor, "the save file selector")
    win.erase(300)
    win.type_text(name)
    selector = win.snapshot()
    win.key("Return", seen=e2e.NOTHING)
    return editor, selector


def failed_save(t, win, what, name, folder):
    """A save that fails: an alert (neither the selector nor the editor), the
    program running; OK brings back the editor's picture as it was before
    SAVE; the folder holds what it held, the map in it byte for byte. Gives
    the alert's picture."""
    before = files_in(folder)
    editor, selector = press_save_and_type(win, name)
    win.wait_for_change(selector, f"the selector to go after a save to {what}")
    win.pointer_to(639, 300)
    alert = win.wait_still(f"the alert for {what} to be drawn")
    win.program.expect_running(f"on a save to {what}")
    if alert == selector:
        e2e.fail(f"the selector stayed for {what}")
    win.pointer_to(100, 472)
    if win.snapshot() == editor:
        e2e.fail(f"no alert for {what}")
    win.key("o", seen=e2e.NOTHING)
    win.wait_for_picture(editor, f"the editor as it was after the alert for {what}")
    win.program.expect_running(f"after telling {what}")
    if files_in(folder) != before:
        e2e.fail(f"a save to {what} changed {folder}: {files_in(folder)}")
    for old in files_in(folder):
        if old.endswith(".fmp") and not e2e.same_bytes(os.path.join(folder, old),
                                                       t.path("pristine.fmp")):
            e2e.fail(f"a save to {what} changed {old}")
    e2e.log(f"a save to {what} was told and changed nothing")
    return alert


def mount(t, args, what):
    e2e.run_command(["mount", *args], what)
    t.at_end(lambda: subprocess.run(["umount", args[-1]], capture_output=True))


def test(t):
    t.at_end(lambda: subprocess.run(["chmod", "-R", "u+w", t.dir], capture_output=True))
    work = t.path("work")
    os.mkdir(work)
    e2e.make_test_map(os.path.join(work, "opened.fmp"))
    pristine = shutil.copyfile(os.path.join(work, "opened.fmp"), t.path("pristine.fmp"))

    # The places a save fails at; each but the missing folder holds a copy of
    # the map, which must stay as it is.
    readonly = os.path.join(work, "readonly")
    os.mkdir(readonly)
    shutil.copyfile(pristine, os.path.join(readonly, "old.fmp"))
    if AS_ROOT:
        mount(t, ["--bind", readonly, readonly], "a bind mount")
        e2e.run_command(["mount", "-o", "remount,ro,bind", readonly], "a read-only bind mount")
    else:
        # As on the read-only mount, the map itself cannot be written either
        # (a writable map in a read-only folder is told apart: no backup).
        os.chmod(os.path.join(readonly, "old.fmp"), 0o444)
        os.chmod(readonly, 0o555)
    try:
        open(os.path.join(readonly, "probe"), "w").close()
        e2e.fail(f"{readonly} is still writable")
    except OSError:
        pass

    full = os.path.join(work, "full")
    if AS_ROOT:
        os.mkdir(full)
        # Two pages: room for the old map (5460 bytes) and not for a new one beside it.
        mount(t, ["-t", "tmpfs", "-o", "size=8k", "tmpfs", full], "a small tmpfs")
        try:
            shutil.copyfile(pristine, os.path.join(full, "old.fmp"))
        except OSError:
            e2e.fail("the old map does not fit the tmpfs")
    else:
        e2e.log("not root: no small disk can be mounted, the full-disk case is left out")

    os.mkdir(os.path.join(work, "opened.BAK"))

    # A folder that exists, under a name longer than a map's file name holds:
    # cut to fit, the name would name another place.
    long_dir = os.path.join(work, *(f"folder{part}_" * 5 for part in range(1, 8)))
    os.makedirs(long_dir)
    if len(long_dir) <= 255:
        e2e.fail(f"the long folder's name is only {len(long_dir)} characters")

    # what -> the name typed, the folder that must stay as it was
    cases = {
        "a missing folder": ("/nonexistent/x.fmp", work),
        "a read-only folder": (os.path.join(readonly, "old.fmp"), readonly),
        "a full disk": (os.path.join(full, "old.fmp"), full),
        "a map whose backup name is a folder": (os.path.join(work, "opened.fmp"), work),
        "a name too long to keep": (os.path.join(long_dir, "x.fmp"), work),
    }
    if not AS_ROOT:
        del cases["a full disk"]

    t.start_x()
    z = t.start("opened.fmp", cwd=work)
    win = z.window()
    win.expect_size(640, 480)
    win.wait_for_colour(5000, e2e.WHITE)

    # The stroke: block 3 along row 3, columns 2 to 7, each cell's middle seen
    # by the editor with the button down before the pointer goes on.
    before = win.snapshot()
    win.stroke([(cell_centre(x), cell_centre(3)) for x in range(2, 8)])
    win.wait_for_change(before, "the stroke")

    alerts = {what: failed_save(t, win, what, name, folder)
              for what, (name, folder) in cases.items()}
    if os.listdir(long_dir):
        e2e.fail("something was written in the long folder")

    # The alerts give the reason: the two folders that cannot take a file are
    # told alike, and every other failure otherwise.
    missing = alerts.pop("a missing folder")
    if alerts.pop("a read-only folder") != missing:
        e2e.fail("a missing and a read-only folder are told differently")
    for what, alert in alerts.items():
        if alert == missing:
            e2e.fail(f"{what} is told as a missing folder is")
    if alerts["a map whose backup name is a folder"] == alerts["a name too long to keep"]:
        e2e.fail("a taken backup name and a long name are told alike")

    # SAVE to a good place holds the stroke made before the failures.
    good = os.path.join(work, "good.fmp")
    editor, _ = press_save_and_type(win, good)
    e2e.wait_until(lambda: e2e.MapFile.complete(good), "good.fmp to be written")
    win.wait_for_picture(editor, "the editor's picture after saving")
    saved = e2e.dump_cells(good)
    if saved != e2e.cells_text(*e2e.TEST_MAP_SIZE, expected_cell):
        e2e.fail("good.fmp does not hold the stroke:\n" + saved[:2000])
    if not e2e.same_bytes(os.path.join(work, "opened.fmp"), pristine):
        e2e.fail("opened.fmp changed")

    e2e.quit_map_editor(win, stdout="")


e2e.main(test)
