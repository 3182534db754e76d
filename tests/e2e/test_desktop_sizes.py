"""The real program on a 2560 x 1600 and on a 1920 x 1080 virtual desktop,
at its default scale: the example map opens at the largest scale whose
window fits (3 and 2), every screen pixel a square of window pixels; a map
whose stored screen is 1920 x 1080 opens at that size; one stored at
4000 x 3000 opens at the largest size that fits, the desktop's own. The
panel is on the screen in each."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import WHITE  # noqa: E402

# desktop -> the example map's default scale
DESKTOPS = [((2560, 1600), 3), ((1920, 1080), 2)]


def stored_at(t, w, h):
    path = t.path(f"stored_{w}x{h}.fmp")
    e2e.map_with(e2e.DEMO, path, "EDHD", 12, "<H", w)
    return e2e.map_with(path, path, "EDHD", 14, "<H", h)


def panel_shown(picture):
    """The wide panel's first box, white, along the bottom: NEW and EXIT."""
    h = picture.height
    return picture.pixel(10, h - 28) == WHITE and picture.pixel(10, h - 4) == WHITE


def test(t):
    e2e.require_file(e2e.DEMO)
    big = stored_at(t, 4000, 3000)
    wide = stored_at(t, 1920, 1080)
    for (dw, dh), scale in DESKTOPS:
        t.start_x(dw, dh)
        t.env.pop("ZORWICK_SCALE", None)  # the default scale

        z = t.start(e2e.DEMO)
        win = z.window(size=(640 * scale, 480 * scale))
        picture = win.wait_for(lambda p: e2e.unscaled(p, scale).matches(e2e.SCREENS["map"]),
                               f"the example map at {scale}x on {dw} x {dh}")
        if not panel_shown(e2e.unscaled(picture, scale)):
            e2e.fail(f"no panel at the bottom of the {scale}x window")
        e2e.exit_map_editor(win, scale, stdout="")

        for path, size in ((wide, (1920, 1080)), (big, (dw, dh))):
            z = t.start(path)
            win = z.window(size=size)
            win.wait_for(panel_shown, f"{os.path.basename(path)} at {size[0]} x {size[1]} "
                                      f"with its panel on {dw} x {dh}")
            e2e.exit_map_editor(win, stdout="")
        e2e.stop_x(t)


e2e.main(test)
