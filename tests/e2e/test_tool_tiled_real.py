"""zorwick-tool's Tiled conversions against Tiled itself, as a user meets
them: a map that to-tmx or to-json wrote, opened and saved again by Tiled
(its --export-map, in every layer data encoding it keeps, with and without
edits made to the text first: cells painted with our blocks and anims,
layers added, removed and reordered, the author text changed, a tileset of
its own added), comes back from from-tmx as the same map plus those edits,
compared cell by cell and byte by byte. No display is needed: Qt draws
offscreen."""
import base64
import gzip
import json
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

BLOCK_RECORD = 32
OUR_BLOCKS, OUR_ANIMS, OUR_GRAPHICS = 31, 4, 29  # the example map's


def block_cell(n):
    return n * BLOCK_RECORD


def anim_cell(n):
    return -16 * (n + 1)


class Tools:
    def __init__(self, t):
        self.t = t
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                        XDG_RUNTIME_DIR=t.path("runtime"))
        os.makedirs(t.path("runtime"), mode=0o700, exist_ok=True)

    def tool(self, *args, check=True):
        return e2e.run_command([e2e.ZORWICK_TOOL, *args], cwd=self.t.dir, check=check)

    def tiled_export(self, source, out):
        """Tiled opens `source` and saves it as `out` (format by its name)."""
        fmt = "json" if out.endswith(".json") else "tmx"
        e2e.run_command(["tiled", "--export-map", fmt, source, out], cwd=self.t.dir, env=self.env)
        e2e.require_file(self.t.path(out))
        return out


# --- layer data in each encoding ------------------------------------------------

def packed(gids):
    return struct.pack(f"<{len(gids)}I", *gids)


def zstd_bytes(data):
    return subprocess.run(["zstd", "-q", "-c"], input=data, capture_output=True,
                          check=True).stdout


ENCODINGS = {
    "base64": lambda b: b,
    "zlib": zlib.compress,
    "gzip": gzip.compress,
    "zstd": zstd_bytes,
}


def csv_gids(text):
    return [int(v) for v in text.replace("\n", "").split(",") if v.strip()]


def tmx_in_encoding(tree, encoding):
    """The TMX tree with every layer's data in `encoding` (csv or base64,
    compressed or not)."""
    for data in tree.iter("data"):
        gids = csv_gids(data.text)
        if encoding == "csv":
            continue
        data.set("encoding", "base64")
        if encoding != "base64":
            data.set("compression", encoding)
        data.text = base64.b64encode(ENCODINGS[encoding](packed(gids))).decode()
    return tree


def json_in_encoding(doc, encoding):
    for layer in doc["layers"]:
        if layer.get("type") != "tilelayer" or encoding == "csv":
            continue
        layer["data"] = base64.b64encode(ENCODINGS[encoding](packed(layer["data"]))).decode()
        layer["encoding"] = "base64"
        if encoding != "base64":
            layer["compression"] = encoding
    return doc


# --- the checks -----------------------------------------------------------------

def roundtrips_unchanged(tools, t):
    """Our map after Tiled, in every encoding and both formats, is our map
    byte for byte."""
    demo = t.copy(e2e.DEMO, "demo.fmp")
    tools.tool("to-tmx", demo, "ours.tmx")
    tools.tool("to-json", demo, "oursj.json")
    for encoding in ["csv", "base64", "zlib", "gzip", "zstd"]:
        tree = tmx_in_encoding(ET.parse(t.path("ours.tmx")), encoding)
        tree.write(t.path(f"in-{encoding}.tmx"), encoding="UTF-8", xml_declaration=True)
        with open(t.path("oursj.json")) as f:
            doc = json_in_encoding(json.load(f), encoding)
        t.write(f"in-{encoding}.json", json.dumps(doc))
        for source in [f"in-{encoding}.tmx", f"in-{encoding}.json"]:
            for fmt in ["tmx", "json"]:
                saved = tools.tiled_export(source, f"saved-{source}.{fmt}")
                back = t.path(f"back-{source}.{fmt}.fmp")
                tools.tool("from-tmx", saved, back)
                if not e2e.same_bytes(back, demo):
                    e2e.fail(f"{source} saved by Tiled as {fmt} does not come back as the map")


def layer_of(tree, name):
    for layer in tree.iter("layer"):
        if layer.get("name") == name:
            return layer
    e2e.fail(f"no layer {name}")


def set_cells(layer, width, changes):
    data = layer.find("data")
    gids = csv_gids(data.text)
    for (x, y), gid in changes.items():
        gids[y * width + x] = gid
    data.text = "\n" + ",".join(map(str, gids)) + "\n"


def edits_come_back(tools, t):
    """Edits made in the TMX text and saved by Tiled come back as edits of
    the map: painted cells (a block, an anim, tiles of a tileset added in
    Tiled), the author text, a layer added, one reordered and one removed."""
    demo_map = e2e.MapFile(e2e.DEMO)
    width = demo_map.width
    # A tileset of the user's own: an opaque tile and one with a hole.
    e2e.run_command(["convert", "-size", "32x16", "xc:rgb(40,80,120)", "-fill", "none",
                     "-draw", "color 24,8 point", "-alpha", "set", "-fill", "rgba(0,0,0,0)",
                     "-draw", "rectangle 20,4 27,11", t.path("extra.png")])
    tree = ET.parse(t.path("ours.tmx"))
    root = tree.getroot()
    for p in root.find("properties"):
        if p.get("name") == "author":
            p.set("value", "Zorwick und T\u00e9d")
    extra_first = 1 + OUR_BLOCKS + OUR_ANIMS + OUR_GRAPHICS
    ts = ET.Element("tileset", firstgid=str(extra_first), name="extra", tilewidth="16",
                    tileheight="16", tilecount="2", columns="2")
    ET.SubElement(ts, "image", source="extra.png", width="32", height="16")
    last_tileset = max(i for i, e in enumerate(root) if e.tag == "tileset")
    root.insert(last_tileset + 1, ts)
    ground, hills = layer_of(tree, "layer 0"), layer_of(tree, "layer 1")
    painted = {(3, 2): 5, (4, 2): 1 + OUR_BLOCKS, (5, 2): extra_first + 1,
               (6, 2): extra_first, (7, 2): extra_first + 1}
    set_cells(ground, width, painted)
    # "layer 1" now drawn below "layer 0" (the names keep the slots), and a
    # new "layer 5" on top.
    root.remove(hills)
    root.insert(list(root).index(ground), hills)
    added = ET.fromstring(ET.tostring(ground))
    added.set("name", "layer 5")
    added.set("id", "9")
    set_cells(added, width, {(x, y): 0 for x in range(width) for y in range(demo_map.height)})
    set_cells(added, width, {(0, 0): 2, (1, 0): 2 + OUR_BLOCKS})
    root.insert(list(root).index(ground) + 1, added)
    tree.write(t.path("edited.tmx"), encoding="UTF-8", xml_declaration=True)

    expected0 = list(demo_map.cells(0))
    cells = {5: block_cell(4), 1 + OUR_BLOCKS: anim_cell(0),
             extra_first + 1: block_cell(OUR_BLOCKS), extra_first: block_cell(OUR_BLOCKS + 1)}
    for (x, y), gid in painted.items():
        expected0[y * width + x] = cells[gid]
    expected5 = [0] * (width * demo_map.height)
    expected5[0], expected5[1] = block_cell(1), anim_cell(1)

    for fmt in ["tmx", "json"]:
        saved = tools.tiled_export("edited.tmx", f"edited-saved.{fmt}")
        out = t.path(f"edited-{fmt}.fmp")
        tools.tool("from-tmx", saved, out)
        got = e2e.MapFile(out)
        if list(got.cells(0)) != expected0:
            e2e.fail(f"{fmt}: layer 0 is not the painted layer")
        if list(got.cells(1)) != list(demo_map.cells(1)):
            e2e.fail(f"{fmt}: layer 1 changed")
        if list(got.cells(5)) != expected5:
            e2e.fail(f"{fmt}: the added layer 5 is not as painted")
        if got.block_count != OUR_BLOCKS + 2:
            e2e.fail(f"{fmt}: {got.block_count} blocks, not ours and the two new ones")
        # Ours unchanged, the new ones after them.
        if got.chunk("BKDT")[:OUR_BLOCKS * BLOCK_RECORD] != demo_map.chunk("BKDT"):
            e2e.fail(f"{fmt}: our block structures changed")
        if got.chunk("ANDT") != demo_map.chunk("ANDT"):
            e2e.fail(f"{fmt}: the anims changed")
        ours = demo_map.chunk("BGFX")
        if got.chunk("BGFX")[:len(ours)] != ours:
            e2e.fail(f"{fmt}: our graphics changed")
        info = tools.tool("info", out).stdout
        if "author name: Zorwick und T\u00e9d\n" not in info:
            e2e.fail(f"{fmt}: the author text is not the edited one:\n{info}")
        if "layers: 0 1 5" not in info:
            e2e.fail(f"{fmt}: layers are not 0, 1 and 5:\n{info}")

    # "layer 1" removed in Tiled: layer 0 alone comes back.
    root.remove(hills)
    root.remove(added)
    tree.write(t.path("removed.tmx"), encoding="UTF-8", xml_declaration=True)
    saved = tools.tiled_export("removed.tmx", "removed-saved.json")
    tools.tool("from-tmx", saved, t.path("removed.fmp"))
    got = e2e.MapFile(t.path("removed.fmp"))
    if got.has("LYR1") or list(got.cells(0)) != expected0:
        e2e.fail("the map without layer 1 is not layer 0 alone")


def test(t):
    e2e.require_tools("tiled", "tmxrasterizer", "convert", "zstd")
    tools = Tools(t)
    roundtrips_unchanged(tools, t)
    edits_come_back(tools, t)


e2e.main(test)
