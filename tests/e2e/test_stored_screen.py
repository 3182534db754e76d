"""A map whose editor header asks for a screen the editor cannot lay out, or
one the display may refuse, opens on 320 x 200 instead of ending the
program; `zorwick-tool check` says so. A size the mode selector offers is
kept."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

# stored screen size -> the window the editor opens
CASES = [
    ((0, 480), (320, 200)),
    ((4000, 3000), (320, 200)),
    ((32767, 32767), (320, 200)),
    ((1024, 768), (1024, 768)),
]


def test(t):
    e2e.require_file(e2e.DEMO)
    if not os.access(e2e.ZORWICK_TOOL, os.X_OK):
        e2e.fail(f"no zorwick-tool binary at {e2e.ZORWICK_TOOL}")
    t.start_x()
    for (w, h), window in CASES:
        path = t.path(f"screen_{w}x{h}.fmp")
        e2e.map_with(e2e.DEMO, path, "EDHD", 12, "<H", w)
        e2e.map_with(path, path, "EDHD", 14, "<H", h)

        check = e2e.run_command([e2e.ZORWICK_TOOL, "check", path], check=False)
        report = (check.stdout + check.stderr).strip()
        if check.returncode != 0:
            e2e.fail(f"check refused {path}: {report}")
        if window == (w, h):
            if report != f"{path}: sound":
                e2e.fail(f"check of a usable screen said: {report}")
        elif not (f"EDHD: screen {w} x {h} with a panel of 32 cannot be laid out" in report
                  and report.find("the editor opens it on 320 x 200") >
                  report.find("cannot be laid out")):
            e2e.fail(f"check did not say the screen {w} x {h} is replaced: {report}")

        z = t.start(path)
        win = z.window()
        if win.size() != window:
            e2e.fail("stored %d x %d: window is %d x %d, expected %d x %d" %
                     (w, h, *win.size(), *window))
        still = win.wait_still()
        win.key("Escape", seen=e2e.PRESS)
        win.wait_for_change(still)
        win.key("o", seen=e2e.NOTHING)
        z.expect_exit(0, "")


e2e.main(test)
