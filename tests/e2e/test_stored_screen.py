"""A map whose editor header asks for a screen the editor cannot lay out
opens on 320 x 200 instead of ending the program; one larger than the
desktop (here 1280 x 1024) opens on the largest size that fits, the
desktop's own; a size that fits is kept. `zorwick-tool check` says so where
the size cannot be laid out or is beyond the common desktops."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

DESKTOP = (1280, 1024)
# stored screen size -> the window the editor opens, and what check says of it
CASES = [
    ((0, 480), (320, 200), "EDHD: screen 0 x 480 with a panel of 32 cannot be laid out (sizes "
                           "of at least 320 x 200, panels of 16 or 32); the editor opens it on "
                           "320 x 200"),
    ((4000, 3000), DESKTOP, "EDHD: screen 4000 x 3000 is larger than 3840 x 2160; the editor "
                            "opens it as stored only on a desktop that holds it, elsewhere on the "
                            "desktop's own size"),
    ((32767, 32767), DESKTOP, "EDHD: screen 32767 x 32767 is larger than 3840 x 2160"),
    ((1920, 1080), DESKTOP, None),
    ((1024, 768), (1024, 768), None),
]


def test(t):
    e2e.require_file(e2e.DEMO)
    if not os.access(e2e.ZORWICK_TOOL, os.X_OK):
        e2e.fail(f"no zorwick-tool binary at {e2e.ZORWICK_TOOL}")
    t.start_x(*DESKTOP)
    t.env["ZORWICK_SCALE"] = "1"
    for (w, h), window, note in CASES:
        path = t.path(f"screen_{w}x{h}.fmp")
        e2e.map_with(e2e.DEMO, path, "EDHD", 12, "<H", w)
        e2e.map_with(path, path, "EDHD", 14, "<H", h)

        check = e2e.run_command([e2e.ZORWICK_TOOL, "check", path], check=False)
        report = (check.stdout + check.stderr).strip()
        if check.returncode != 0:
            e2e.fail(f"check refused {path}: {report}")
        if note is None:
            if report != f"{path}: sound":
                e2e.fail(f"check of a screen the editor keeps said: {report}")
        elif not report.startswith(f"{path}: {note}") or not report.endswith(f"{path}: sound"):
            e2e.fail(f"check did not say what becomes of the screen {w} x {h}: {report}")

        z = t.start(path)
        win = z.window()
        if win.size() != window:
            e2e.fail("stored %d x %d: window is %d x %d, expected %d x %d" %
                     (w, h, *win.size(), *window))
        e2e.exit_map_editor(win, stdout="")


e2e.main(test)
