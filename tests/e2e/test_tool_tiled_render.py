"""Tiled maps of many shapes converted by from-tmx and drawn by
`zorwick-tool render --layers ... --block0-empty` look as tmxrasterizer
draws them, at every depth: tiles with holes stacked over other layers
keep their holes; a JPEG tileset within its decoder's rounding. The maps and their pictures are made here (Python and
ImageMagick). Channel values are multiples of 8 below 64 where every depth
is compared, so that 15 and 16 bits and the 6-bit palette of depth 8 hold
them exactly. No display is needed: Qt draws offscreen."""
import base64
import json
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import zorwick_e2e as e2e  # noqa: E402

DEPTHS = [8, 15, 16, 24, 32]


class Tools:
    def __init__(self, t):
        self.t = t
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                        XDG_RUNTIME_DIR=t.path("runtime"))
        os.makedirs(t.path("runtime"), mode=0o700, exist_ok=True)

    def run(self, *args, check=True):
        return e2e.run_command(list(args), cwd=self.t.dir, env=self.env, check=check)

    def rgba(self, path):
        """Width, height and the 8-bit RGBA bytes of a picture."""
        size = self.run("identify", "-format", "%w %h", path).stdout.split()
        raw = subprocess.run(["convert", self.t.path(path), "-depth", "8", "rgba:-"],
                                 capture_output=True, check=True).stdout
        return int(size[0]), int(size[1]), raw


def differing(a, b, tolerance):
    """How many pixels differ: both transparent is the same, else the alpha
    must be equal and each colour channel within `tolerance`."""
    (aw, ah, ap), (bw, bh, bp) = a, b
    if (aw, ah) != (bw, bh):
        return f"{aw} x {ah} against {bw} x {bh}"
    bad = 0
    for i in range(0, len(ap), 4):
        pa, pb = ap[i:i + 4], bp[i:i + 4]
        if pa[3] == 0 and pb[3] == 0:
            continue
        if pa[3] != pb[3] or any(abs(pa[k] - pb[k]) > tolerance for k in range(3)):
            bad += 1
    return bad


def renders_as_tiled(tools, tmx, layers, depths=DEPTHS, tolerance=0, crop=None):
    """from-tmx at each depth, then the stacked render of every layer, equal
    to tmxrasterizer's picture of the map (its top-left `crop` pixels, where
    it widens the picture by the layers' offsets)."""
    ref = f"{tmx}.tiled.png"
    tools.run("tmxrasterizer", tmx, ref)
    if crop:
        tools.run("convert", ref, "-crop", f"{crop[0]}x{crop[1]}+0+0", "+repage", ref)
    expected = tools.rgba(ref)
    for depth in depths:
        fmp, png = f"{tmx}.{depth}.fmp", f"{tmx}.{depth}.png"
        tools.run(e2e.ZORWICK_TOOL, "from-tmx", tmx, fmp, "--depth", str(depth))
        tools.run(e2e.ZORWICK_TOOL, "render", fmp, png, "--layers",
                  ",".join(map(str, range(layers))), "--block0-empty")
        bad = differing(tools.rgba(png), expected, tolerance)
        if bad:
            e2e.fail(f"{tmx} at depth {depth}: {bad} pixels differ from tmxrasterizer's")


def tmx(tileset, width, height, layers, extra_map="", layer_attrs=None):
    """A TMX map of 16 x 16 tiles; `layers` maps a name to its CSV GIDs,
    `layer_attrs` a name to its attributes (width, height, offsets)."""
    layer_attrs = layer_attrs or {}
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<map version="1.8" orientation="orthogonal" renderorder="right-down" '
            f'width="{width}" height="{height}" tilewidth="16" tileheight="16" infinite="0"'
            f'{extra_map}>\n{tileset}')
    for i, (name, gids) in enumerate(layers.items()):
        attrs = layer_attrs.get(name, f'width="{width}" height="{height}"')
        text += (f' <layer id="{i + 1}" name="{name}" {attrs}>\n  <data encoding="csv">'
                 + ",".join(map(str, gids)) + "</data>\n </layer>\n")
    return text + "</map>\n"


def overlay_holes(tools, t):
    """Ground, then trees and rocks with transparent edges over it, and a
    layer of rocks over the trees."""
    tools.run("convert", "-size", "64x16", "xc:none", "+antialias",
              "-fill", "rgb(16,40,8)", "-draw", "rectangle 0,0 15,15",
              "-fill", "rgb(48,56,0)", "-draw", "rectangle 2,2 5,5",
              "-fill", "rgb(0,48,16)", "-draw", "circle 23,7 23,2",
              "-fill", "rgb(40,24,8)", "-draw", "rectangle 22,10 24,15",
              "-fill", "rgb(32,32,40)", "-draw", "polygon 33,15 40,4 46,15",
              "-fill", "rgb(56,8,24)", "-draw", "rectangle 52,4 59,7", "overlay.png")
    tileset = (' <tileset firstgid="1" name="overlay" tilewidth="16" tileheight="16" '
               'tilecount="4" columns="4">\n  <image source="overlay.png" width="64" '
               'height="16"/>\n </tileset>\n')
    w, h = 6, 4
    ground = [0 if (x + y) % 5 == 4 else 1 for y in range(h) for x in range(w)]
    trees = [2 if (x * 3 + y) % 4 == 0 else 0 for y in range(h) for x in range(w)]
    rocks = [[0, 3, 4][(x + 2 * y) % 3] for y in range(h) for x in range(w)]
    t.write("overlay.tmx", tmx(tileset, w, h, {"ground": ground, "trees": trees,
                                              "rocks": rocks}))
    renders_as_tiled(tools, "overlay.tmx", 3)


def shapes(tools, t):
    """A zstd layer, a layer smaller than the map, one offset by whole cells
    (in a group with an offset of its own) and an old JSON map without
    "type", each over the overlay's tiles."""
    tileset = (' <tileset firstgid="1" name="overlay" tilewidth="16" tileheight="16" '
               'tilecount="4" columns="4">\n  <image source="overlay.png" width="64" '
               'height="16"/>\n </tileset>\n')
    w, h = 5, 4
    full = [1 + (x + y) % 4 for y in range(h) for x in range(w)]
    raw = struct.pack(f"<{len(full)}I", *full)
    packed = subprocess.run(["zstd", "-q", "-c"], input=raw, capture_output=True,
                            check=True).stdout
    text = tmx(tileset, w, h, {"ground": full})
    text = text.replace('<data encoding="csv">' + ",".join(map(str, full)),
                        '<data encoding="base64" compression="zstd">' +
                        base64.b64encode(packed).decode())
    t.write("zstd.tmx", text)
    renders_as_tiled(tools, "zstd.tmx", 1)

    small = [2, 3, 0, 4, 2, 2]
    t.write("small.tmx", tmx(tileset, w, h, {"ground": full, "small": small},
                             layer_attrs={"small": 'width="3" height="2"'}))
    renders_as_tiled(tools, "small.tmx", 2)

    text = tmx(tileset, w, h, {"ground": full, "moved": small},
               layer_attrs={"moved": 'width="3" height="2" offsetx="-16" offsety="32"'})
    text = text.replace(' <layer id="2"', ' <group id="5" name="g" offsetx="48">\n <layer id="2"')
    text = text.replace("</layer>\n</map>", "</layer>\n </group>\n</map>")
    t.write("offset.tmx", text)
    renders_as_tiled(tools, "offset.tmx", 2, crop=(16 * w, 16 * h))

    old = {"width": w, "height": h, "tilewidth": 16, "tileheight": 16,
           "orientation": "orthogonal", "renderorder": "right-down", "version": 1,
           "tilesets": [{"firstgid": 1, "name": "overlay", "tilewidth": 16, "tileheight": 16,
                         "tilecount": 4, "columns": 4, "image": "overlay.png",
                         "imagewidth": 64, "imageheight": 16, "margin": 0, "spacing": 0}],
           "layers": [{"type": "tilelayer", "name": "ground", "width": w, "height": h,
                       "x": 0, "y": 0, "opacity": 1, "visible": True, "data": full},
                      {"type": "tilelayer", "name": "small", "width": 3, "height": 2,
                       "offsetx": 16, "offsety": 16, "opacity": 1, "visible": True,
                       "data": small}]}
    t.write("old.json", json.dumps(old))
    renders_as_tiled(tools, "old.json", 2, crop=(16 * w, 16 * h))


def paletted_pictures(tools, t):
    """Paletted BMPs of 1 and 8 bits with colours whose low two bits are
    set keep them exactly at 24 and 32 bits (as the same picture in PNG
    does); with a palette of multiples of 8 they are exact at 15 and 16 bits
    too. The 1-bit picture shows the first two colours only, so that
    ImageMagick keeps both as they are. An 8-bit PCX does the same."""
    for colours, depths in [(["#003973", "#f1e2d3", "#070b0d", "#fdfeff"], [24, 32]),
                            (["#081828", "#f0e0d0", "#281808", "#a8b8c8"], [15, 16, 24, 32])]:
        for kind, out, extra in [("1", "BMP3:p1.bmp", ["-colors", "2"]),
                                 ("8", "BMP3:p8.bmp", ["-depth", "8"])]:
            shown = colours[:2] * 2 if kind == "1" else colours
            draw = []
            for i, c in enumerate(shown[1:]):
                draw += ["-fill", c, "-draw",
                         f"rectangle {16 * (i + 1)},0 {16 * (i + 1) + 15},15"]
            pic = out.split(":")[1]
            tools.run("convert", "-size", "64x16", f"xc:{shown[0]}", *draw, "-type", "Palette",
                      *extra, out)
            tileset = (' <tileset firstgid="1" name="p" tilewidth="16" tileheight="16">\n'
                       f'  <image source="{pic}" width="64" height="16"/>\n </tileset>\n')
            t.write(f"{kind}.tmx", tmx(tileset, 4, 1, {"a": [1, 2, 3, 4]}))
            renders_as_tiled(tools, f"{kind}.tmx", 1, depths=depths)
        # tmxrasterizer reads no PCX: an 8-bit PCX of the same colours
        # renders as ImageMagick reads the picture itself.
        draw = []
        for i, c in enumerate(colours[1:]):
            draw += ["-fill", c, "-draw", f"rectangle {16 * (i + 1)},0 {16 * (i + 1) + 15},15"]
        tools.run("convert", "-size", "64x16", f"xc:{colours[0]}", *draw, "-type", "Palette",
                  "PCX:p8.pcx")
        tileset = (' <tileset firstgid="1" name="p" tilewidth="16" tileheight="16">\n'
                   '  <image source="p8.pcx" width="64" height="16"/>\n </tileset>\n')
        t.write("pcx.tmx", tmx(tileset, 4, 1, {"a": [1, 2, 3, 4]}))
        expected = tools.rgba("p8.pcx")
        for depth in depths:
            tools.run(e2e.ZORWICK_TOOL, "from-tmx", "pcx.tmx", "pcx.fmp", "--depth", str(depth))
            tools.run(e2e.ZORWICK_TOOL, "render", "pcx.fmp", "pcx.png", "--layers", "0",
                      "--block0-empty")
            bad = differing(tools.rgba("pcx.png"), expected, 0)
            if bad:
                e2e.fail(f"8-bit PCX at depth {depth}: {bad} pixels differ from the picture")


def jpeg_picture(tools, t):
    """A JPEG tileset, made by ImageMagick from a PNG of smooth gradients and
    sharp edges, renders as tmxrasterizer draws it at 24 and 32 bits within 2
    of each channel: both decode through libjpeg, which may round its
    colour conversion apart by a step or two. (At 15 and 16 bits its
    colours, which are no multiples of 8, would differ by the depth's own
    rounding.)"""
    tools.run("convert", "-size", "64x32", "gradient:#1f6fb3-#e3a21c",
              "-fill", "#3c8a2e", "-draw", "circle 20,16 20,5",
              "-fill", "#f4f1ea", "-draw", "rectangle 40,4 58,27", "jpeg_source.png")
    tools.run("convert", "jpeg_source.png", "-quality", "85", "tiles.jpg")
    tileset = (' <tileset firstgid="1" name="photo" tilewidth="16" tileheight="16" '
               'tilecount="8" columns="4">\n  <image source="tiles.jpg" width="64" '
               'height="32"/>\n </tileset>\n')
    t.write("jpeg.tmx", tmx(tileset, 5, 3, {"a": [1 + (x * 3 + y) % 8 for y in range(3)
                                                  for x in range(5)]}))
    renders_as_tiled(tools, "jpeg.tmx", 1, depths=[24, 32], tolerance=2)


def test(t):
    e2e.require_tools("tiled", "tmxrasterizer", "convert", "identify", "zstd")
    tools = Tools(t)
    overlay_holes(tools, t)
    shapes(tools, t)
    paletted_pictures(tools, t)
    jpeg_picture(tools, t)


e2e.main(test)
