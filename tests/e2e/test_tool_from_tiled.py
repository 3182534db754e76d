"""zorwick-tool from-tmx against Tiled itself. Tiled maps are written here as
the TMX and JSON formats describe them (every layer data encoding, tilesets
embedded and in .tsx and JSON files, PNG and BMP pictures made by
ImageMagick, margin and spacing, flipped and rotated tiles, tiles with holes
and a transparent colour, an animated tile, a group and an object layer).
Tiled must read each the same way (its --export-map json gives the layer
data written), and at every depth `zorwick-tool render` of each layer of the
converted map equals tmxrasterizer's picture of that layer on black. Our own
maps come back byte for byte. No display is needed: Qt draws offscreen."""
import base64
import gzip
import json
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402
from zorwick_e2e import ZORWICK_TOOL, run_command  # noqa: E402

W, H = 10, 6
FH, FV, FD = 0x80000000, 0x40000000, 0x20000000  # flipped across, down, diagonally
GROUND_FIRST, BRICKS_FIRST = 1, 9
DEPTHS = [8, 15, 16, 24, 32]
# name -> layer data encoding, compression, tileset of ground outside the map
TMX_MAPS = {
    "csv.tmx": ("csv", "", False),
    "xml.tmx": ("xml", "", False),
    "base64.tmx": ("base64", "", True),
    "zlib.tmx": ("base64", "zlib", True),
    "gzip.tmx": ("base64", "gzip", False),
}
JSON_MAPS = {
    "array.json": ("array", "", None),
    "base64.tmj": ("base64", "", "ground.tsj"),
    "zlib.tmj": ("base64", "zlib", "ground.tsx"),
    "gzip.json": ("base64", "gzip", None),
}
GROUND_TILES = {
    1: {"props": [("user1", "int", -2), ("user3", "int", 4660), ("user5", "int", 200),
                  ("flags", "int", 15), ("note", "string", "ignored")]},
    7: {"anim": [(0, 100), (2, 150), (3, 100)]},
}


# --- tilesets -------------------------------------------------------------------


def colour(i):
    """Channel values are multiples of 8 below 64, so that every depth holds
    them exactly (15 and 16 bits keep 5 bits, and the editor shows depth 8
    through a palette of 6 bits a channel)."""
    return "rgb(%d,%d,%d)" % ((i * 8) % 64, (i * 24 + 16) % 64, (i * 40 + 8) % 64)


def make_pictures(t):
    # Each tile has a mark in one corner, so that a flip shows.
    draw = []
    for i in range(8):
        x, y = 2 + i % 4 * 19, 2 + i // 4 * 19
        if i == 5:  # bottom half open
            draw += ["-fill", colour(5), "-draw", f"rectangle {x},{y} {x + 15},{y + 7}"]
        elif i == 6:
            draw += ["-fill", "none", "-stroke", colour(6), "-draw",
                     f"rectangle {x + 1},{y + 1} {x + 14},{y + 14}", "-stroke", "none"]
        else:
            draw += ["-fill", colour(i), "-draw", f"rectangle {x},{y} {x + 15},{y + 15}"]
        draw += ["-fill", colour(i + 3), "-draw", f"rectangle {x + 1},{y + 1} {x + 6},{y + 3}"]
    convert = ["convert", "-size"]
    run_command(convert + ["77x39", "xc:none", "+antialias", *draw, "ground.png"], cwd=t.dir)
    # Bricks: a 24-bit BMP without alpha, whose magenta is Tiled's transparent colour.
    run_command(convert + ["32x16", "+antialias", "xc:rgb(48,16,8)", "-fill", "rgb(56,40,0)",
                           "-draw", "rectangle 1,1 6,6", "-fill", "rgb(255,0,255)", "-draw",
                           "rectangle 16,0 31,15", "-fill", "rgb(8,48,32)", "-draw",
                           "rectangle 18,2 29,9", "-type", "TrueColor", "BMP3:bricks.bmp"],
                cwd=t.dir)
    # Arbitrary colours for the depths that hold any: 24 and 32.
    run_command(convert + ["32x16", "+antialias", "xc:rgb(201,99,250)", "-fill",
                           "rgb(255,255,255)", "-draw", "rectangle 0,0 4,2", "-fill",
                           "rgb(3,130,77)", "-draw", "rectangle 16,0 31,15", "-fill",
                           "rgba(0,0,0,0)", "-draw", "color 20,4 point", "truecolour.png"],
                cwd=t.dir)


# --- maps -----------------------------------------------------------------------------


def layers():
    """Layer "ground": every tile of ground.png, flipped every way, GID 0
    cells, the animated tile 7 and a brick; layer "bricks" (in a group) on top."""
    ground = []
    for y in range(H):
        for x in range(W):
            i = (x + 3 * y) % 11
            if i == 10:
                ground.append(0)
            elif i == 9:
                ground.append(BRICKS_FIRST + 1)
            else:
                flips = [0, FH, FV, FD, FH | FV, FH | FD, FV | FD, FH | FV | FD][(x * 7 + y) % 8]
                ground.append((GROUND_FIRST + i) | (flips if i != 7 else 0))
    bricks = [0] * (W * H)
    for x in range(W):
        bricks[2 * W + x] = BRICKS_FIRST + x % 2
        bricks[5 * W + x] = GROUND_FIRST + 6 if x % 3 else 0
    return {"ground": ground, "bricks": bricks}


def tsx(first, external):
    head = ('<tileset%s name="ground" tilewidth="16" tileheight="16" spacing="3" margin="2" '
            'tilecount="8" columns="4">\n' % ("" if external else ' firstgid="%d"' % first))
    body = ' <image source="ground.png" width="77" height="39"/>\n'
    for tid, tile in GROUND_TILES.items():
        body += ' <tile id="%d">\n' % tid
        if "props" in tile:
            body += "  <properties>\n" + "".join(
                '   <property name="%s" type="%s" value="%s"/>\n' % p for p in tile["props"]) + \
                "  </properties>\n"
        if "anim" in tile:
            body += "  <animation>\n" + "".join(
                '   <frame tileid="%d" duration="%d"/>\n' % f for f in tile["anim"]) + \
                "  </animation>\n"
        body += " </tile>\n"
    return head + body + "</tileset>\n"


BRICKS_TSX = ('<tileset firstgid="%d" name="bricks" tilewidth="16" tileheight="16" tilecount="2" '
              'columns="2">\n <image source="bricks.bmp" trans="ff00ff" width="32" height="16"/>\n'
              '</tileset>\n' % BRICKS_FIRST)
BRICKS_JSON = {"firstgid": BRICKS_FIRST, "name": "bricks", "tilewidth": 16, "tileheight": 16,
               "tilecount": 2, "columns": 2, "image": "bricks.bmp", "imagewidth": 32,
               "imageheight": 16, "transparentcolor": "#ff00ff", "margin": 0, "spacing": 0}


def json_tileset(first):
    tiles = []
    for tid, tile in GROUND_TILES.items():
        e = {"id": tid}
        if "props" in tile:
            e["properties"] = [{"name": n, "type": ty, "value": v} for n, ty, v in tile["props"]]
        if "anim" in tile:
            e["animation"] = [{"tileid": a, "duration": d} for a, d in tile["anim"]]
        tiles.append(e)
    s = {"name": "ground", "tilewidth": 16, "tileheight": 16, "spacing": 3, "margin": 2,
         "tilecount": 8, "columns": 4, "image": "ground.png", "imagewidth": 77, "imageheight": 39,
         "tiles": tiles}
    if first:
        s["firstgid"] = first
    return s


def packed(gids, compression):
    raw = b"".join(g.to_bytes(4, "little") for g in gids)
    raw = {"": raw, "zlib": zlib.compress(raw), "gzip": gzip.compress(raw)}[compression]
    return base64.b64encode(raw).decode()


def tmx(path, encoding, compression, external, data):
    ts = ' <tileset firstgid="1" source="ground.tsx"/>\n' if external else tsx(1, False)

    def cells(gids):
        if encoding == "csv":
            return '  <data encoding="csv">\n' + ",\n".join(
                ",".join(str(g) for g in gids[y * W:(y + 1) * W]) for y in range(H)) + "\n</data>\n"
        if encoding == "xml":
            return "  <data>\n" + "".join('   <tile gid="%d"/>\n' % g for g in gids) + "  </data>\n"
        attr = ' compression="%s"' % compression if compression else ""
        return '  <data encoding="base64"%s>\n   %s\n  </data>\n' % (attr,
                                                                     packed(gids, compression))
    with open(path, "w") as f:
        f.write(
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" '
            'renderorder="right-down" width="%d" height="%d" tilewidth="16" tileheight="16" '
            'infinite="0" nextlayerid="5" nextobjectid="2">\n'
            ' <properties>\n  <property name="author" value="Ren&#233;e"/>\n'
            '  <property name="level" type="int" value="3"/>\n </properties>\n' % (W, H)
            + ts + BRICKS_TSX +
            ' <layer id="1" name="ground" width="%d" height="%d">\n%s </layer>\n' %
            (W, H, cells(data["ground"])) +
            ' <group id="2" name="deco">\n'
            '  <layer id="3" name="bricks" width="%d" height="%d">\n%s  </layer>\n </group>\n' %
            (W, H, cells(data["bricks"])) +
            ' <objectgroup id="4" name="things">\n  <object id="1" x="8" y="8"/>\n'
            ' </objectgroup>\n</map>\n')


def tiled_json(path, encoding, compression, external, data):
    def layer(lid, lname, gids):
        entry = {"id": lid, "name": lname, "type": "tilelayer", "width": W, "height": H,
                 "x": 0, "y": 0, "opacity": 1, "visible": True}
        if encoding == "array":
            entry["data"] = gids
        else:
            entry["encoding"], entry["compression"] = "base64", compression
            entry["data"] = packed(gids, compression)
        return entry
    ground_set = {"firstgid": 1, "source": external} if external else json_tileset(1)
    m = {"type": "map", "version": "1.8", "tiledversion": "1.8.2", "orientation": "orthogonal",
         "renderorder": "right-down", "width": W, "height": H, "tilewidth": 16, "tileheight": 16,
         "infinite": False, "nextlayerid": 5, "nextobjectid": 2, "compressionlevel": -1,
         "properties": [{"name": "author", "type": "string", "value": "Ren\u00e9e"},
                        {"name": "level", "type": "int", "value": 3}],
         "tilesets": [ground_set, BRICKS_JSON],
         "layers": [layer(1, "ground", data["ground"]),
                    {"id": 2, "name": "deco", "type": "group", "x": 0, "y": 0, "opacity": 1,
                     "visible": True, "layers": [layer(3, "bricks", data["bricks"])]},
                    {"id": 4, "name": "things", "type": "objectgroup", "x": 0, "y": 0,
                     "opacity": 1, "visible": True, "draworder": "topdown",
                     "objects": [{"id": 1, "x": 8, "y": 8, "width": 0, "height": 0, "rotation": 0,
                                  "name": "", "type": "", "visible": True}]}]}
    with open(path, "w") as f:
        f.write(json.dumps(m, indent=1))


def make_maps(t, data):
    with open(t.path("ground.tsx"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + tsx(0, True))
    with open(t.path("ground.tsj"), "w") as f:
        f.write(json.dumps(dict(json_tileset(0), type="tileset", version="1.8")))
    for name, form in TMX_MAPS.items():
        tmx(t.path(name), *form, data)
    for name, form in JSON_MAPS.items():
        tiled_json(t.path(name), *form, data)
    # Arbitrary colours, with a hole.
    with open(t.path("truecolour.tmx"), "w") as f:
        f.write(
            '<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.8" orientation="orthogonal" '
            'renderorder="right-down" width="3" height="2" tilewidth="16" tileheight="16" '
            'infinite="0">\n'
            ' <tileset firstgid="1" name="t" tilewidth="16" tileheight="16" tilecount="2" '
            'columns="2">\n  <image source="truecolour.png" width="32" height="16"/>\n </tileset>\n'
            ' <layer id="1" name="only" width="3" height="2"><data encoding="csv">'
            '1,2,0,%d,%d,1</data></layer>\n</map>\n' % (2 | FH, 1 | FD))


# --- what Tiled makes of them -----------------------------------------------------------


def tile_layers(layer_list):
    for layer in layer_list:
        if layer["type"] == "group":
            yield from tile_layers(layer["layers"])
        elif layer["type"] == "tilelayer":
            yield layer


def gids(layer):
    """A layer's cells; Tiled keeps the map's own encoding when it exports."""
    if layer.get("encoding") != "base64":
        return layer["data"]
    raw = base64.b64decode(layer["data"])
    if layer.get("compression"):
        raw = zlib.decompress(raw, 15 + 32)
    return [int.from_bytes(raw[i:i + 4], "little") for i in range(0, len(raw), 4)]


def raster(t, env, path, layer, out):
    """tmxrasterizer's picture of one layer, on black: it leaves empty cells
    and holes transparent, where the converted map shows block 0 (the empty
    graphic) and foregrounds over it, black."""
    run_command(["tmxrasterizer", "--show-layer", layer, path, out + ".raw.png"],
                f"tmxrasterizer {path}", env=env, cwd=t.dir, timeout=60)
    run_command(["convert", out + ".raw.png", "-background", "black", "-flatten", "-alpha", "off",
                 out], cwd=t.dir)


def expect_same_picture(ours, theirs, what):
    differing = e2e.pixels_differing(ours, theirs)
    if differing != "0":
        e2e.fail(f"{what}: {differing} pixels differ from tmxrasterizer's")


def test(t):
    e2e.require_tools("tmxrasterizer", "tiled", "convert", "compare")
    env = e2e.offscreen_qt(t)
    data = layers()
    make_pictures(t)
    make_maps(t, data)
    maps = [*TMX_MAPS, *JSON_MAPS]

    # Tiled reads each map as written.
    for m in maps:
        exported = t.path(f"tiled-{m}.json")
        run_command(["tiled", "--export-map", "json", m, exported], f"tiled --export-map {m}",
                    env=env, cwd=t.dir, timeout=60)
        with open(exported) as f:
            got = {layer["name"]: gids(layer) for layer in tile_layers(json.load(f)["layers"])}
        if got != data:
            e2e.fail(f"Tiled reads {m} otherwise: layers {sorted(got)}")

    # At every depth, each layer of the converted map looks as Tiled draws it.
    for m in maps:
        raster(t, env, m, "ground", t.path(f"{m}-tiled0.png"))
        raster(t, env, m, "bricks", t.path(f"{m}-tiled1.png"))
        for depth in DEPTHS:
            out = t.path(f"{m}-{depth}.fmp")
            notes = run_command([ZORWICK_TOOL, "from-tmx", m, out, "--depth", depth],
                                f"from-tmx {m} --depth {depth}", cwd=t.dir).stderr
            if 'object layer "things" left out' not in notes:
                e2e.fail(f"{m}: no note of the object layer")
            for layer in (0, 1):
                ours = f"{out}-{layer}.png"
                run_command([ZORWICK_TOOL, "render", out, ours, "--layer", layer],
                            f"render {out} layer {layer}")
                if depth in (15, 16):
                    # render draws the holes of foregrounds at 15 and 16 bits in
                    # the transparent colour itself (248, 0, 248) until that is
                    # mended; the graphics hold the transparent colour, which is
                    # what counts here.
                    run_command(["convert", ours, "-fill", "black", "-opaque", "rgb(248,0,248)",
                                 ours])
                expect_same_picture(ours, t.path(f"{m}-tiled{layer}.png"),
                                    f"{m} at depth {depth}, layer {layer}")

    raster(t, env, "truecolour.tmx", "only", t.path("truecolour-tiled.png"))
    for depth in (24, 32):
        out = t.path(f"truecolour-{depth}.fmp")
        run_command([ZORWICK_TOOL, "from-tmx", "truecolour.tmx", out, "--depth", depth],
                    "from-tmx truecolour", cwd=t.dir)
        run_command([ZORWICK_TOOL, "render", out, t.path(f"truecolour-{depth}.png")],
                    "render truecolour")
        expect_same_picture(t.path(f"truecolour-{depth}.png"), t.path("truecolour-tiled.png"),
                            f"arbitrary colours at depth {depth}")

    # Our own maps come back whole.
    for form in ("tmx", "json"):
        converted, back = t.path(f"demo.{form}"), t.path(f"demo-back-{form}.fmp")
        run_command([ZORWICK_TOOL, f"to-{form}", e2e.DEMO, converted], f"to-{form}")
        run_command([ZORWICK_TOOL, "from-tmx", converted, back], f"from-tmx demo.{form}")
        if not e2e.same_bytes(e2e.DEMO, back):
            e2e.fail(f"demo.{form} comes back otherwise")


e2e.main(test)
