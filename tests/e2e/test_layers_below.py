"""The layers below in the real program: on a map of two layers, layer 1
holds block 4 in its left half and block 0 (black) in its right half. On
layer 1, l shows layer 0's cells under the right half, each dimmed halfway
to the white paper, and puts the mark (two white lines) above the layer
digit; l again hides them both. The left half shows layer 1's own block
throughout.

With ZORWICK_SCREENS_DIR set, the view with the layers below is saved there
as layers_below.png."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import BLACK, WHITE, cell_centre  # noqa: E402

COLOURS = {1: (0x3C, 0x8C, 0x28), 2: (0xC8, 0x8C, 0x28), 3: (0x80, 0x20, 0xC0),
           4: (0xF0, 0xE0, 0x10)}  # blocks 1..4 of make_zoom_maps
PARK = (600, 470)
# The wide panel's layer digit stands at (640 - 110, 480 - 11); the mark's
# lines are 13 and 15 pixels above the bottom, as wide as the digit.
MARK = [((x, 480 - rise), WHITE) for x in range(530, 538) for rise in (13, 15)]
NO_MARK = [((x, 480 - rise), BLACK) for x in range(530, 538) for rise in (13, 15)]


def dimmed(c):
    return tuple((v + 255 + 1) // 2 for v in c)


def cells_show(picture, right_half):
    """Which cells of the 40 x 28 view do not show what they should: layer
    1's block 4 on the left, and on the right what right_half(x, y) says."""
    wrong = []
    for y in range(28):
        for x in range(40):
            want = COLOURS[4] if x < 20 else right_half(x, y)
            if picture.pixel(cell_centre(x), cell_centre(y)) != want:
                wrong.append((x, y))
    return wrong


def test(t):
    e2e.make_zoom_map("layers", t.path("layers.fmp"))
    t.start_x()
    z = t.start("layers.fmp")
    win = z.window(size=(640, 480))
    win.wait_for_screen("map")
    win.move(*PARK)
    layer0 = win.wait_still("layer 0 drawn")

    win.key("0")
    win.wait_for_change(layer0, "layer 1")
    upper = win.wait_still("layer 1 drawn")
    wrong = cells_show(upper, lambda x, y: BLACK)
    if wrong:
        e2e.fail(f"layer 1 alone shows the wrong cells at {wrong[:6]}")

    win.key("l")
    shown = win.wait_for_change(upper, "the layers below")
    shown = win.wait_still("the layers below drawn")
    t.keep_picture(shown, "layers_below", (0, 0, 640, 448))
    wrong = cells_show(shown, lambda x, y: dimmed(COLOURS[1 + (x + y) % 3]))
    if wrong:
        x, y = wrong[0]
        e2e.fail(f"with the layers below, {len(wrong)} cells are wrong; ({x}, {y}) shows "
                 f"{shown.pixel(cell_centre(x), cell_centre(y))}")
    if not shown.matches(MARK):
        e2e.fail("the mark above the layer digit is not shown")

    win.key("l")
    hidden = win.wait_for_change(shown, "the layers below hidden")
    hidden = win.wait_still("layer 1 alone again")
    if cells_show(hidden, lambda x, y: BLACK) or not hidden.matches(NO_MARK):
        e2e.fail("l again did not hide the layers below and the mark")
    e2e.quit_map_editor(win)


e2e.main(test)
