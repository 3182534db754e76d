"""The real SCREEN mode selector on a 2560 x 1600 and on a 1920 x 1080
virtual desktop: each wide size that fits the desktop, and the desktop's own
size, can be picked in the resolution list (by typing its name there) and
becomes the window; a size larger than the desktop is not in the list:
typing the start of its name, which would select it, selects another size,
one that fits."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

# desktop -> sizes the list holds; (typed, a size it must not hold)
DESKTOPS = [
    ((2560, 1600), [(1280, 720), (1366, 768), (1600, 900), (1920, 1080), (2560, 1440),
                    (2560, 1600)], [("38", (3840, 2160))]),
    ((1920, 1080), [(1280, 720), (1366, 768), (1600, 900), (1920, 1080)],
     [("2560x1", (2560, 1440)), ("38", (3840, 2160)), ("1600x12", (1600, 1200))]),
]


def screen_button(size):
    """SCREEN, the top half of the panel's fifth box."""
    return (320, size[1] - 24) if size[0] >= 640 else (190, size[1] - 12)


def panel_shown(picture):
    """The panel's first box, white, at the window's bottom left corner."""
    return picture.pixel(1, picture.height - 2) == e2e.WHITE


def window_size(z):
    """The window's size, or None while a mode change leaves none to read."""
    try:
        return z.window(seconds=1).size()
    except e2e.Failure:
        return None


def pick_by_name(z, win, size, name):
    """SCREEN, OK at the warning, then in the selector the resolution list
    (Tab from the card list) and the typed name; Return takes what it
    selected. Gives the window the editor is on afterwards, once its size
    is no longer `size`."""
    before = win.wait_still()
    win.click(*screen_button(size), seen=e2e.PRESS)
    warning = win.wait_for_change(before, "the warning before the mode selector")
    win.key("o", seen=e2e.NOTHING)
    win.wait_for_change(warning, "the mode selector")
    win.wait_still("the mode selector to be drawn")
    win.key("Tab", seen=e2e.NOTHING)
    win.type_text(name)
    win.wait_still("the typed name to be selected")
    win.key("Return", seen=e2e.NOTHING)
    # The editor on its new screen (every pick here changes the size), its
    # panel's first box white.
    e2e.wait_until(lambda: window_size(z) not in (None, size), f"a new window after typing {name}",
                   20, asks_x=True)
    new = z.window()
    new.wait_for(panel_shown, f"the editor after typing {name}", 20)
    return new


def test(t):
    e2e.require_file(e2e.DEMO)
    for (dw, dh), present, absent in DESKTOPS:
        t.start_x(dw, dh)
        t.env["ZORWICK_SCALE"] = "1"
        z = t.start(t.copy(e2e.DEMO, "work.fmp"))
        win = z.window(size=(640, 480))
        win.wait_for_screen("map")
        size = (640, 480)
        for w, h in present:
            win = pick_by_name(z, win, size, f"{w}x{h}")
            size = win.size()
            if size != (w, h):
                e2e.fail(f"picking {w}x{h} on {dw} x {dh} gave a {size[0]} x {size[1]} window")
        for typed, (w, h) in absent:
            win = pick_by_name(z, win, size, typed)
            size = win.size()
            if size == (w, h) or size[0] > dw or size[1] > dh or size[0] < 320 or size[1] < 200:
                e2e.fail(f"typing {typed} on {dw} x {dh} gave a {size[0]} x {size[1]} window")
        e2e.exit_map_editor(win, stdout="")
        e2e.stop_x(t)


e2e.main(test)
