"""The example game on the game library: run under the virtual display on the
example map, it stops after a known number of ticks and writes the frame it
shows from a view set at its start; that frame is the map drawn from the library's own answers after the
same ticks (by the reference drawer built beside it), and the anims have
moved it away from the first frame."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

EXAMPLE = os.path.join(e2e.BINARY_DIR, "game", "zorwick_game_example")
REFERENCE = os.path.join(e2e.BINARY_DIR, "game", "zorwick_game_reference")
TICKS = 97
# The lower half of the map, where the anims are (it is 1600 x 960).
VIEW = (24, 480)


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM of ours."""
    e2e.require_file(path)
    with open(path, "rb") as f:
        data = f.read()
    magic, size, depth, rest = data.split(b"\n", 3)
    if magic != b"P6" or depth != b"255":
        e2e.fail(f"{path} is no binary PPM of ours")
    width, height = (int(v) for v in size.split())
    if len(rest) != width * height * 3:
        e2e.fail(f"{path} holds {len(rest)} bytes for {width} x {height}")
    return width, height, rest


def first_difference(a, b, width):
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            n = i // 3
            return f"({n % width}, {n // width}): {tuple(a[i:i + 3])} against {tuple(b[i:i + 3])}"
    return "in size"


def test(t):
    t.start_x()
    shown, expected, first = t.path("shown.ppm"), t.path("expected.ppm"), t.path("first.ppm")
    view = [str(VIEW[0]), str(VIEW[1])]
    e2e.run_command([EXAMPLE, e2e.DEMO, "--view", ",".join(view), "--ticks", str(TICKS),
                     "--frame", shown],
                    what="the example game", cwd=t.dir, env=t.env, timeout=60)
    e2e.run_command([REFERENCE, e2e.DEMO, str(TICKS), expected, *view], what="the reference drawer")
    e2e.run_command([REFERENCE, e2e.DEMO, "0", first, *view], what="the reference drawer")
    w, h, got = read_ppm(shown)
    ew, eh, want = read_ppm(expected)
    if (w, h) != (ew, eh):
        e2e.fail(f"the frame is {w} x {h}, the map drawn is {ew} x {eh}")
    if got != want:
        e2e.fail("the frame differs from the map drawn at " + first_difference(got, want, w))
    if read_ppm(first)[2] == want:
        e2e.fail(f"after {TICKS} ticks the frame is still the first one: no anim played")


if __name__ == "__main__":
    if not (os.access(EXAMPLE, os.X_OK) and os.access(REFERENCE, os.X_OK)):
        print("SKIPPED: the example game was not built (no SDL2 at configure time)")
        sys.exit(0)
    e2e.main(test)
