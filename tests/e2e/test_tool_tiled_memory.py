"""zorwick-tool to-json and to-tmx of a large layer write its cells as they
read them: the peak memory of either stays within that of `check` (which
holds the whole map) plus twice the layer's cells, and the files are valid
JSON and XML."""
import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

WIDTH = HEIGHT = 4000
LAYER_KB = WIDTH * HEIGHT * 2 // 1024


def write_big_map(out):
    """One layer of 16 x 16 blocks at 16 bits, blocks 0..3 in diagonals,
    written as the map file format lays it out."""
    def chunk(name, data):
        return name + struct.pack(">I", len(data)) + data
    head = b"".join([
        chunk(b"MPHD", bytes([0, 5, 1, 0]) +
              struct.pack("<10h", WIDTH, HEIGHT, 0, 0, 16, 16, 16, 32, 4, 4)),
        chunk(b"EDHD", struct.pack("<hhiihhhhhhhhhh", 0, 0, 0xFFFF, 0, 640, 480, 0, 0, 0, -1, 0,
                                   32, 0, 0)),
        chunk(b"CMAP", bytes(768)),
        chunk(b"BKDT", b"".join(struct.pack("<4i2I2H4B", g * 512, 0, 0, 0, g, 0, 0, 0, 0, 0, 0, 0)
                                for g in range(4))),
        chunk(b"BGFX", b"".join(bytes([g * 60, g * 20]) * 256 for g in range(4))),
    ])
    rows = [struct.pack("<%dh" % WIDTH, *[((x + y) % 4) * 32 for x in range(WIDTH)])
            for y in range(4)]
    with open(out, "wb") as f:
        f.write(b"FORM" + struct.pack(">I", 4 + len(head) + 8 + WIDTH * HEIGHT * 2) + b"FMAP" +
                head)
        f.write(b"BODY" + struct.pack(">I", WIDTH * HEIGHT * 2))
        for y in range(HEIGHT):
            f.write(rows[y % 4])


def peak_kb(*args):
    """The peak resident memory of a zorwick-tool run, in kilobytes."""
    process = subprocess.Popen([e2e.ZORWICK_TOOL, *args], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if process.returncode != 0:
        e2e.fail(f"zorwick-tool {' '.join(args)} ended with {process.returncode}: {errors}")
    return usage.ru_maxrss


def test(t):
    e2e.require_tools("xmllint")
    big = t.path("big.fmp")
    write_big_map(big)
    map_kb = peak_kb("check", big)
    limit = map_kb + 2 * LAYER_KB
    for out in ("big.json", "big.tmx"):
        sub = "to-" + out.split(".")[1]
        used = peak_kb(sub, big, t.path(out))
        e2e.log(f"{sub}: {used} kB at peak; the loaded map {map_kb} kB, one layer {LAYER_KB} kB")
        if used > limit:
            e2e.fail(f"{sub} took {used} kB, more than {limit} kB")

    with open(t.path("big.json")) as f:
        data = json.load(f)["layers"][0]["data"]
    if len(data) != WIDTH * HEIGHT:
        e2e.fail(f"the JSON layer holds {len(data)} cells")
    if data[:5] != [1, 2, 3, 4, 1] or data[WIDTH:WIDTH + 2] != [2, 3]:
        e2e.fail(f"the JSON layer starts {data[:5]}, its second row {data[WIDTH:WIDTH + 2]}")
    e2e.run_command(["xmllint", "--huge", "--noout", "--stream", t.path("big.tmx")],
                    "xmllint: the TMX is not well-formed")


e2e.main(test)
