"""The real program's map dump: Shift+D on the example map writes the whole
current layer to scrndump.tga, a TGA in the screen's depth stored bottom row
first, whose picture is that of `zorwick-tool render` of the same layer
(compared at five bits a channel, what a 16-bit TGA keeps); the editor
redraws itself; then layer 1 (key 0) dumped over it is layer 1's picture."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

# 100 x 60 cells of 16 x 16.
WIDTH, HEIGHT = 1600, 960


def dump_complete(path):
    """The dump is whole once it is as long as its header says."""
    try:
        with open(path, "rb") as f:
            head = f.read(18)
            size = os.fstat(f.fileno()).st_size
    except OSError:
        return False
    if len(head) < 18:
        return False
    bits = head[16]
    palette = 768 if bits == 8 else 0
    return size == 18 + palette + WIDTH * HEIGHT * ((bits + 7) // 8)


def planes(path):
    """Size and red, green and blue planes of a TGA of ours, top row first, at
    five bits a channel."""
    with open(path, "rb") as f:
        b = f.read()
    w, h, bits, desc = b[12] | b[13] << 8, b[14] | b[15] << 8, b[16], b[17]
    step = (bits + 7) // 8
    at = 18 + (768 if b[1] else 0)
    data = b[at:at + w * h * step]
    five = bytes(v >> 3 for v in range(256))
    if bits == 8:
        pal = b[18:18 + 768]
        rgb = [data.translate(bytes(pal[3 * i + k] >> 3 for i in range(256))) for k in (2, 1, 0)]
    elif bits == 16:
        v = memoryview(data).cast("H")
        rgb = [bytes(p >> s & 31 for p in v) for s in (10, 5, 0)]
    else:
        rgb = [data[k::step].translate(five) for k in (2, 1, 0)]
    if not desc & 0x20:  # stored bottom row first
        rgb = [b"".join(p[y * w:(y + 1) * w] for y in reversed(range(h))) for p in rgb]
    return (w, h), rgb


def expect_picture_of_layer(t, dump, layer):
    """Fails unless the dump shows what the tool renders of the layer."""
    render = t.path(f"render{layer}.tga")
    e2e.run_command([e2e.ZORWICK_TOOL, "render", t.path("demo.fmp"), render, "--layer", layer],
                    f"zorwick-tool render of layer {layer}")
    (dump_size, dump_planes), (render_size, render_planes) = planes(dump), planes(render)
    if dump_size != render_size:
        e2e.fail(f"the dump of layer {layer} is {dump_size}, the render {render_size}")
    wrong = sum(a != b for pa, pb in zip(dump_planes, render_planes) for a, b in zip(pa, pb))
    if wrong:
        e2e.fail(f"the dump of layer {layer} is not its picture: {wrong} channel values differ")


def test(t):
    if not os.access(e2e.ZORWICK_TOOL, os.X_OK):
        e2e.fail(f"no zorwick-tool at {e2e.ZORWICK_TOOL} (build it first)")
    t.copy(e2e.DEMO, "demo.fmp")
    dump = t.path("scrndump.tga")

    t.start_x()
    z = t.start("demo.fmp")
    win = z.window()
    win.wait_for_colour(5000, e2e.WHITE)
    win.move(630, 5)
    editor = win.wait_still(seconds=20)

    win.key("shift+d")
    e2e.wait_until(lambda: dump_complete(dump), "scrndump.tga of layer 0", 30)
    with open(dump, "rb") as f:
        head = f.read(18)
    if head[17] != 0:
        e2e.fail("the dump is not stored bottom row first")
    e2e.log(f"the dump has {head[16]} bits a pixel")
    expect_picture_of_layer(t, dump, 0)
    layer0 = t.path("layer0.tga")
    os.rename(dump, layer0)

    # The note over the map is gone again.
    win.wait_for_picture(editor, "the editor to redraw itself after the dump", 20)

    win.key("0")
    win.wait_for_change(editor)
    win.key("shift+d")
    e2e.wait_until(lambda: dump_complete(dump), "scrndump.tga of layer 1", 30)
    expect_picture_of_layer(t, dump, 1)
    if e2e.same_bytes(layer0, dump):
        e2e.fail("layer 1's dump is layer 0's")

    win.wait_still(seconds=20)
    e2e.quit_map_editor(win)


e2e.main(test)
