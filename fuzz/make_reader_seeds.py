#!/usr/bin/env python3
"""Writes the seeds of the fuzzers of what comes from outside: pictures for
fuzz_picture_import (small good ones of every kind the import reads, and the
crafted ones that made Allegro's loaders write outside their bitmap or libpng
allocate gigabytes), and Tiled maps for fuzz_tiled_map, each a bundle of the
map and the files it names (see fuzz/fuzz_tiled_map.cpp): maps of every
encoding, and the hostile ones the reader refuses. Every byte is made here.

    fuzz/make_reader_seeds.py [TOOL]
        TOOL, a built zorwick-tool, adds maps that to-tmx and to-json wrote
        of the map reader fuzzer's seeds.
"""
import base64
import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.join(HERE, "seeds", "picture_import")
MAPS = os.path.join(HERE, "seeds", "tiled_map")


# --- pictures ---------------------------------------------------------------

def png_chunk(kind, data, claimed=None):
    length = len(data) if claimed is None else claimed
    return struct.pack(">I", length) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, colour_type=6, depth=8, rows=None, extra=b"", palette=None, trns=None):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    row_bytes = (width * channels * depth + 7) // 8
    if rows is None:
        rows = [bytes((x * 37 + y * 11) & 0xFF for x in range(row_bytes)) for y in range(height)]
    raw = b"".join(b"\x00" + r for r in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    if palette:
        out += png_chunk(b"PLTE", palette)
    if trns:
        out += png_chunk(b"tRNS", trns)
    out += extra
    out += png_chunk(b"IDAT", zlib.compress(raw))
    return out + png_chunk(b"IEND", b"")


def bmp(width, height, bits=8, compression=0, colours=0, body=b"", info=40):
    palette = b"".join(struct.pack("<I", i * 0x010203) for i in range(colours))
    if info == 12:
        offset = 26 + len(palette)
        head = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        offset = 54 + len(palette)
        head = struct.pack("<IIIHHIIIIII", 40, width, height, 1, bits, compression, 0, 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + head + palette + body


def pcx(width, height, planes=1, row_bytes=None, body=b"", palette=True):
    row_bytes = row_bytes if row_bytes is not None else width + (width & 1)
    head = bytes([10, 5, 1, 8]) + struct.pack("<HHHHHH", 0, 0, width - 1, height - 1, 72, 72)
    head = head.ljust(65, b"\x00") + bytes([planes]) + struct.pack("<HH", row_bytes, 1)
    out = head.ljust(128, b"\x00") + body
    if palette and planes == 1:
        out += b"\x0c" + bytes(range(256)) * 3
    return out


def pcx_rows(width, height, planes=1):
    rows = b""
    for y in range(height):
        for _ in range(planes):
            row = bytes((x + y) % 0xC0 for x in range(width + (width & 1)))
            rows += b"".join(bytes([0xC1, b]) if b >= 0xC0 else bytes([b]) for b in row)
    return rows


def tga(image_type, width, height, bits, body, colours=0, entry_bits=24, descriptor=0x20):
    head = bytes([0, 1 if colours else 0, image_type]) + struct.pack("<HHB", 0, colours,
                                                                      entry_bits if colours else 0)
    head += struct.pack("<HHHHBB", 0, 0, width, height, bits, descriptor)
    return head + bytes(colours * (entry_bits // 8)) + body


def iff(kind, chunks):
    inside = kind
    for cid, data in chunks:
        inside += cid + struct.pack(">I", len(data)) + data + (b"\x00" if len(data) & 1 else b"")
    return b"FORM" + struct.pack(">I", len(inside)) + inside


def lbm(width, height, planes, body, pbm=False, compression=0, colours=16):
    bmhd = struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, planes, 0, compression, 0, 0, 1, 1,
                       width, height)
    return iff(b"PBM " if pbm else b"ILBM",
               [(b"BMHD", bmhd), (b"CMAP", bytes(i & 0xFF for i in range(3 * colours))), (b"BODY", body)])


def pictures():
    grey = png(5, 3, colour_type=0)
    plte = bytes(range(48))
    return {
        # good ones
        "grey.png": grey,
        "rgba.png": png(4, 4),
        "rgb16.png": png(3, 2, colour_type=2, depth=16),
        "palette.png": png(6, 2, colour_type=3, palette=plte, trns=b"\x00\x80"),
        "palette2bit.png": png(7, 3, colour_type=3, depth=2, palette=plte[:12]),
        "text.png": png(4, 2, extra=png_chunk(b"tEXt", b"Title\x00hello")),
        "pal8.bmp": bmp(5, 3, colours=4, body=bytes(24)),
        "rgb24.bmp": bmp(3, 2, bits=24, body=bytes(range(24))),
        "mono.bmp": bmp(9, 2, bits=1, colours=2, body=b"\xaa\x80\x00\x00\x55\x00\x00\x00"),
        "rle8.bmp": bmp(6, 3, compression=1, colours=4,
                        body=bytes([6, 1, 0, 0, 0, 3, 1, 2, 3, 0, 3, 2, 0, 0, 0, 2, 1, 1, 2, 3, 0, 1])),
        "rle4.bmp": bmp(5, 2, bits=4, compression=2, colours=4, body=bytes([5, 0x12, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1])),
        "bitfields565.bmp": bmp(2, 2, bits=16, compression=3,
                                body=struct.pack("<III", 0xF800, 0x07E0, 0x1F) + bytes(8)),
        "os2.bmp": bmp(4, 2, colours=2, body=bytes(8), info=12),
        "pal8.pcx": pcx(6, 3, body=pcx_rows(6, 3)),
        "rgb24.pcx": pcx(4, 2, planes=3, body=pcx_rows(4, 2, planes=3)),
        "rgb24.tga": tga(2, 3, 2, 24, bytes(range(18))),
        "rgba32.tga": tga(2, 2, 2, 32, bytes(range(16)), descriptor=0x28),
        "pal.tga": tga(1, 3, 2, 8, bytes([0, 1, 2, 1, 0, 1]), colours=3),
        "grey.tga": tga(3, 2, 2, 8, bytes([9, 8, 7, 6])),
        "rle.tga": tga(10, 3, 2, 24, bytes([0x82, 1, 2, 3, 0x00, 4, 5, 6, 0x81, 7, 8, 9])),
        "rle_pal.tga": tga(9, 4, 1, 8, bytes([0x83, 2]), colours=4),
        "rgb15.tga": tga(2, 2, 1, 16, bytes([0xFF, 0x7F, 0x00, 0x7C]), descriptor=0),
        "planes.lbm": lbm(16, 2, 4, bytes(range(16))),
        "planes_rle.lbm": lbm(12, 1, 2, bytes([1, 0xFF, 0xF0, 0xFF, 0]), compression=1),
        "chunky.pbm.lbm": lbm(4, 2, 8, bytes(range(8)), pbm=True),
        # crafted ones
        "garbage_size_93.bmp": bmp(65536, 65537, body=b"\x5a" * 39),
        "rle_past_row.bmp": bmp(4, 1, compression=1, body=bytes([255, 7, 0, 1])),
        "rle_below_bottom.bmp": bmp(4, 2, compression=1, body=bytes([0, 2, 0, 200, 40, 7, 0, 1])),
        "top_down.bmp": bmp(4, 0xFFFFFFF0, body=bytes(8)),
        "body_cut_short.bmp": bmp(64, 64, body=bytes(100)),
        "backwards.pcx": pcx(4, 2, body=bytes(4))[:4] + struct.pack("<HHHH", 40, 0, 2, 1) + pcx(4, 2)[12:],
        "palette_1000.tga": tga(1, 2, 2, 8, bytes(4), colours=1000),
        "rle_past_row.tga": tga(10, 1, 1, 24, bytes([0xFF, 1, 2, 3])),
        "colour_map_2000.lbm": lbm(16, 1, 1, b"\xaa\x55", colours=2000),
        "rle_past_row.lbm": lbm(16, 1, 1, b"\x7f" + b"\x01" * 128, compression=1),
        "bits_past_width.lbm": lbm(8, 1, 1, b"\x00\xff"),
        "odd_width.pbm.lbm": lbm(3, 1, 8, bytes(4), pbm=True),
        "two_bodies.lbm": iff(b"ILBM", [(b"BMHD", struct.pack(">HHhhBBBBHBBhh", 16, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 16, 1)),
                                       (b"BODY", b"\xaa\x55"), (b"BODY", b"\xaa\x55"), (b"CMAP", bytes(6))]),
        "text_claims_1_9gb.png": png(4, 2, extra=png_chunk(b"tEXt", b"a\x00b", claimed=0x71000000)),
        "huge.png": png(65536, 65537, colour_type=0, rows=[]),
    }


# --- Tiled maps ---------------------------------------------------------------

def bundle(document, files=()):
    out = document.encode() if isinstance(document, str) else document
    for name, data in files:
        out += b"\n@@@ " + name.encode() + b"\n" + data
    return out


TILES = png(32, 16)  # eight 8 x 8 tiles
TILE_BMP = bmp(16, 8, bits=24, body=bytes(range(256)) + bytes(128))


def tmx(inside, w=4, h=2, extra=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.8" orientation="orthogonal" '
            f'width="{w}" height="{h}" tilewidth="8" tileheight="8" {extra}>\n{inside}</map>\n')


def tileset(inside="", image="t.png", attributes=""):
    return (f' <tileset firstgid="1" name="t" tilewidth="8" tileheight="8" {attributes}>'
            f'<image source="{image}"/>{inside}</tileset>\n')


def layer(data, encoding="csv", compression="", name="a", w=4, h=2):
    comp = f' compression="{compression}"' if compression else ""
    enc = f' encoding="{encoding}"' if encoding else ""
    return f' <layer name="{name}" width="{w}" height="{h}"><data{enc}{comp}>{data}</data></layer>\n'


def gids_bytes(gids):
    return b"".join(struct.pack("<I", g) for g in gids)


GIDS = [1, 2, 3, 0, 0x80000001, 2, 1, 4]
CSV = ",".join(str(g) for g in GIDS)
ANIM = ('<tile id="2"><properties><property name="user7" type="int" value="5"/></properties>'
        '<animation><frame tileid="0" duration="100"/><frame tileid="2" duration="150"/>'
        '</animation></tile><tile id="0"><properties><property name="user1" value="0xBEEF"/>'
        '</properties></tile>')


def json_map(layers, tilesets, extra=""):
    return ('{"type": "map", "orientation": "orthogonal", "width": 4, "height": 2, '
            f'"tilewidth": 8, "tileheight": 8, {extra}"layers": {layers}, "tilesets": {tilesets}}}')


JSON_SET = '[{"firstgid": 1, "name": "t", "tilewidth": 8, "tileheight": 8, "image": "t.png"}]'


def nested(depth):
    return "[" * depth + "]" * depth


def maps():
    slow = "".join('<frame tileid="1" duration="35000000"/>' for _ in range(400))
    return {
        "csv.bundle": bundle(tmx(tileset(ANIM) + layer(CSV)), [("t.png", TILES)]),
        "zlib.bundle": bundle(tmx(tileset() + layer(base64.b64encode(zlib.compress(gids_bytes(GIDS))).decode(), "base64", "zlib")), [("t.png", TILES)]),
        "gzip.bundle": bundle(tmx(tileset() + layer(base64.b64encode(gzip.compress(gids_bytes(GIDS), mtime=0)).decode(), "base64", "gzip")), [("t.png", TILES)]),
        "base64.bundle": bundle(tmx(tileset() + layer(base64.b64encode(gids_bytes(GIDS)).decode(), "base64")), [("t.png", TILES)]),
        "xml_tiles.bundle": bundle(tmx(tileset() + layer("".join(f'<tile gid="{g}"/>' for g in GIDS), "")), [("t.png", TILES)]),
        "tsx.bundle": bundle(tmx(' <tileset firstgid="1" source="t.tsx"/>\n' + layer(CSV)),
                             [("t.tsx", ('<tileset name="t" tilewidth="8" tileheight="8" margin="0" spacing="0">'
                                         '<image source="t.png" trans="ff00ff"/>' + ANIM + '</tileset>').encode()), ("t.png", TILES)]),
        "groups.bundle": bundle(tmx(tileset() + '<group name="g">' + layer(CSV, name="layer 3") + '<objectgroup name="o"/></group>' + layer(CSV, name="layer 0")), [("t.png", TILES)]),
        "collection.bundle": bundle(tmx(' <tileset firstgid="1" name="c" tilewidth="8" tileheight="8"><tile id="0"><image source="a.png"/></tile><tile id="3"><image source="b.bmp"/></tile></tileset>\n' + layer("1,4,0,1,4,1,0,0")), [("a.png", png(8, 8, colour_type=2)), ("b.bmp", bmp(8, 8, bits=24, body=bytes(192)))]),
        "bmp_tileset.bundle": bundle(tmx(tileset(image="t.bmp") + layer("1,2,1,2,0,0,1,1")), [("t.bmp", TILE_BMP)]),
        "properties.bundle": bundle(tmx(' <properties><property name="author" value="Ren\u00e9"/><property name="level" type="int" value="3"/><property name="long">many\nlines</property></properties>\n' + tileset() + layer(CSV)), [("t.png", TILES)]),
        "json.bundle": bundle(json_map('[{"type": "tilelayer", "name": "a", "width": 4, "height": 2, "data": [' + CSV + ']}]', JSON_SET, '"properties": [{"name": "author", "type": "string", "value": "x"}], '), [("t.png", TILES)]),
        "json_base64.bundle": bundle(json_map('[{"type": "tilelayer", "name": "a", "encoding": "base64", "compression": "zlib", "data": "' + base64.b64encode(zlib.compress(gids_bytes(GIDS))).decode() + '"}]', JSON_SET), [("t.png", TILES)]),
        "json_external.bundle": bundle(json_map('[{"type": "group", "layers": [{"type": "tilelayer", "name": "a", "data": [' + CSV + ']}]}]', '[{"firstgid": 1, "source": "t.json"}]'), [("t.json", b'{"name": "t", "tilewidth": 8, "tileheight": 8, "image": "t.png", "tiles": [{"id": 2, "animation": [{"tileid": 0, "duration": 100}, {"tileid": 1, "duration": 50}]}]}'), ("t.png", TILES)]),
        "json_old_properties.bundle": bundle(json_map('[{"type": "tilelayer", "name": "a", "data": [' + CSV + ']}]', JSON_SET, '"properties": {"author": "a", "n": 3}, "propertytypes": {"author": "string", "n": "int"}, '), [("t.png", TILES)]),
        # hostile ones
        "forged_side_data.bundle": bundle(json_map('[{"type": "tilelayer", "name": "a", "data": {"zorwick side data": 5}}]', JSON_SET), [("t.png", TILES)]),
        "deep_property.bundle": bundle(json_map('[]', '[]', '"properties": [{"name": "p", "value": ' + nested(200) + '}], ')),
        "deep_propertytypes.bundle": bundle(json_map('[]', '[]', '"properties": {"p": 1}, "propertytypes": ' + nested(200) + ', ')),
        "width_past_32_bits.bundle": bundle('{"type": "map", "width": 4294967300, "height": 1, "tilewidth": 8, "tileheight": 8, "layers": []}'),
        "margin_1_5e9.bundle": bundle(tmx(tileset(attributes='margin="1500000000" spacing="1500000000"') + layer(CSV)), [("t.png", TILES)]),
        "durations.bundle": bundle(tmx(tileset('<tile id="0"><animation>' + slow + '</animation></tile>') + layer(CSV)), [("t.png", TILES)]),
        "empty_csv_field.bundle": bundle(tmx(tileset() + layer("1,,2,3,4,5,6,7")), [("t.png", TILES)]),
        "zlib_trailing.bundle": bundle(tmx(tileset() + layer(base64.b64encode(zlib.compress(gids_bytes(GIDS)) + b"\0\0\0\0").decode(), "base64", "zlib")), [("t.png", TILES)]),
        "bmp_garbage_size.bundle": bundle(tmx(tileset(image="g.bmp") + layer(CSV)), [("g.bmp", bmp(65536, 65537, body=b"\x5a" * 39))]),
        "png_text_claim.bundle": bundle(tmx(tileset() + layer(CSV)), [("t.png", png(32, 16, extra=png_chunk(b"tEXt", b"a\x00b", claimed=0x71000000)))]),
        "tile_id_top.bundle": bundle(tmx(' <tileset firstgid="1" name="c" tilewidth="8" tileheight="8"><tile id="2147483647"><image source="t.png"/></tile></tileset>\n' + layer(CSV)), [("t.png", TILES)]),
        "device_source.bundle": bundle(tmx(' <tileset firstgid="1" source="/dev/zero"/>\n' + layer(CSV))),
    }


def ours(tool):
    """Maps of ours through to-tmx and to-json, with their pictures."""
    out = {}
    source = os.path.join(HERE, "seeds", "map_file")
    with tempfile.TemporaryDirectory() as tmp:
        for name in ("depth8.fmp", "depth16.fmp", "depth32.fmp", "everything.fmp"):
            for fmt in ("tmx", "json"):
                stem = os.path.join(tmp, "m")
                target = stem + "." + fmt
                subprocess.run([tool, "to-" + fmt, os.path.join(source, name), target], check=True)
                with open(target, "rb") as f:
                    document = f.read()
                files = []
                for picture in ("m-tiles.png", "m-graphics.png"):
                    with open(os.path.join(tmp, picture), "rb") as f:
                        files.append((picture, f.read()))
                out["ours_" + name[:-4] + "_" + fmt + ".bundle"] = bundle(document, files)
    return out


def write_all(folder, files):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    write_all(PICTURES, pictures())
    every_map = maps()
    if len(sys.argv) > 1:
        every_map.update(ours(sys.argv[1]))
    write_all(MAPS, every_map)


if __name__ == "__main__":
    main()
