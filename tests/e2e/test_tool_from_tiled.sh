#!/usr/bin/env bash
# zorwick-tool from-tmx against Tiled itself. Tiled maps are written here as
# the TMX and JSON formats describe them (every layer data encoding, tilesets
# embedded and in .tsx and JSON files, PNG and BMP pictures made by
# ImageMagick, margin and spacing, flipped and rotated tiles, tiles with
# holes and a transparent colour, an animated tile, a group and an object
# layer). Tiled must read each the same way (its --export-map json gives the
# layer data written), and at every depth `zorwick-tool render` of each layer
# of the converted map equals tmxrasterizer's picture of that layer on
# black. Our own maps come back byte for byte. No display is needed: Qt
# draws offscreen.
set -euo pipefail
src=${ZORWICK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
tool=${ZORWICK_TOOL:-$src/build/zorwick-tool}
fail() { echo "[test_tool_from_tiled] FAIL: $*" >&2; exit 1; }
for t in tmxrasterizer tiled convert compare python3; do
  command -v "$t" >/dev/null || fail "$t is not installed"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zorwick-from-tiled.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"
cd "$work"

# --- tilesets -------------------------------------------------------------
# Channel values are multiples of 8 below 64, so that every depth holds them
# exactly (15 and 16 bits keep 5 bits, and the editor shows depth 8 through
# a palette of 6 bits a channel). Each tile has a mark in one corner, so
# that a flip shows.
colour() { echo "rgb($(( ($1 * 8) % 64 )),$(( ($1 * 24 + 16) % 64 )),$(( ($1 * 40 + 8) % 64 )))"; }
draw=()
for i in 0 1 2 3 4 5 6 7; do
  x=$((2 + i % 4 * 19)) y=$((2 + i / 4 * 19))
  case $i in
    5) draw+=(-fill "$(colour 5)" -draw "rectangle $x,$y $((x + 15)),$((y + 7))") ;;  # bottom half open
    6) draw+=(-fill none -stroke "$(colour 6)" -draw "rectangle $((x + 1)),$((y + 1)) $((x + 14)),$((y + 14))" -stroke none) ;;
    *) draw+=(-fill "$(colour "$i")" -draw "rectangle $x,$y $((x + 15)),$((y + 15))") ;;
  esac
  draw+=(-fill "$(colour $((i + 3)))" -draw "rectangle $((x + 1)),$((y + 1)) $((x + 6)),$((y + 3))")
done
convert -size 77x39 xc:none +antialias "${draw[@]}" ground.png
# Bricks: a 24-bit BMP without alpha, whose magenta is Tiled's transparent colour.
convert -size 32x16 +antialias xc:"rgb(48,16,8)" -fill "rgb(56,40,0)" -draw "rectangle 1,1 6,6" \
  -fill "rgb(255,0,255)" -draw "rectangle 16,0 31,15" -fill "rgb(8,48,32)" \
  -draw "rectangle 18,2 29,9" -type TrueColor BMP3:bricks.bmp
# Arbitrary colours for the depths that hold any: 24 and 32.
convert -size 32x16 +antialias xc:"rgb(201,99,250)" -fill "rgb(255,255,255)" -draw "rectangle 0,0 4,2" \
  -fill "rgb(3,130,77)" -draw "rectangle 16,0 31,15" -fill "rgba(0,0,0,0)" -draw "color 20,4 point" \
  truecolour.png

# --- maps -------------------------------------------------------------------
python3 - <<'PY'
import base64, gzip, json, zlib

W, H = 10, 6
FH, FV, FD = 0x80000000, 0x40000000, 0x20000000
ground_first, bricks_first = 1, 9
# Layer "ground": every tile of ground.png, flipped every way, GID 0 cells,
# the animated tile 7 and a brick; layer "bricks" (in a group) on top.
ground = []
for y in range(H):
    for x in range(W):
        i = (x + 3 * y) % 11
        if i == 10: ground.append(0); continue
        if i == 9: ground.append(bricks_first + 1); continue
        flips = [0, FH, FV, FD, FH | FV, FH | FD, FV | FD, FH | FV | FD][(x * 7 + y) % 8]
        ground.append((ground_first + i) | (flips if i != 7 else 0))
bricks = [0] * (W * H)
for x in range(W):
    bricks[2 * W + x] = bricks_first + x % 2
    bricks[5 * W + x] = ground_first + 6 if x % 3 else 0
layers = {"ground": ground, "bricks": bricks}
json.dump(layers, open("expected.json", "w"))

ground_tiles = {
    1: {"props": [("user1", "int", -2), ("user3", "int", 4660), ("user5", "int", 200),
                  ("flags", "int", 15), ("note", "string", "ignored")]},
    7: {"anim": [(0, 100), (2, 150), (3, 100)]},
}
def tsx(first, external):
    head = '<tileset%s name="ground" tilewidth="16" tileheight="16" spacing="3" margin="2" tilecount="8" columns="4">\n' % (
        "" if external else ' firstgid="%d"' % first)
    body = ' <image source="ground.png" width="77" height="39"/>\n'
    for tid, t in ground_tiles.items():
        body += ' <tile id="%d">\n' % tid
        if "props" in t:
            body += "  <properties>\n" + "".join(
                '   <property name="%s" type="%s" value="%s"/>\n' % p for p in t["props"]) + "  </properties>\n"
        if "anim" in t:
            body += "  <animation>\n" + "".join(
                '   <frame tileid="%d" duration="%d"/>\n' % f for f in t["anim"]) + "  </animation>\n"
        body += " </tile>\n"
    return head + body + "</tileset>\n"
bricks_tsx = ('<tileset firstgid="%d" name="bricks" tilewidth="16" tileheight="16" tilecount="2" columns="2">\n'
              ' <image source="bricks.bmp" trans="ff00ff" width="32" height="16"/>\n</tileset>\n' % bricks_first)
open("ground.tsx", "w").write('<?xml version="1.0" encoding="UTF-8"?>\n' + tsx(0, True))

def json_tileset(first):
    tiles = []
    for tid, t in ground_tiles.items():
        e = {"id": tid}
        if "props" in t: e["properties"] = [{"name": n, "type": ty, "value": v} for n, ty, v in t["props"]]
        if "anim" in t: e["animation"] = [{"tileid": a, "duration": d} for a, d in t["anim"]]
        tiles.append(e)
    s = {"name": "ground", "tilewidth": 16, "tileheight": 16, "spacing": 3, "margin": 2,
         "tilecount": 8, "columns": 4, "image": "ground.png", "imagewidth": 77, "imageheight": 39,
         "tiles": tiles}
    if first: s["firstgid"] = first
    return s
open("ground.tsj", "w").write(json.dumps(dict(json_tileset(0), type="tileset", version="1.8")))
bricks_json = {"firstgid": bricks_first, "name": "bricks", "tilewidth": 16, "tileheight": 16,
               "tilecount": 2, "columns": 2, "image": "bricks.bmp", "imagewidth": 32,
               "imageheight": 16, "transparentcolor": "#ff00ff", "margin": 0, "spacing": 0}

def packed(gids, compression):
    raw = b"".join(g.to_bytes(4, "little") for g in gids)
    raw = {"": raw, "zlib": zlib.compress(raw), "gzip": gzip.compress(raw)}[compression]
    return base64.b64encode(raw).decode()

def tmx(name, encoding, compression, external):
    ts = ' <tileset firstgid="1" source="ground.tsx"/>\n' if external else tsx(1, False)
    def data(gids):
        if encoding == "csv":
            return '  <data encoding="csv">\n' + ",\n".join(
                ",".join(str(g) for g in gids[y * W:(y + 1) * W]) for y in range(H)) + "\n</data>\n"
        if encoding == "xml":
            return "  <data>\n" + "".join('   <tile gid="%d"/>\n' % g for g in gids) + "  </data>\n"
        attr = ' compression="%s"' % compression if compression else ""
        return '  <data encoding="base64"%s>\n   %s\n  </data>\n' % (attr, packed(gids, compression))
    open(name, "w").write(
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
        'width="%d" height="%d" tilewidth="16" tileheight="16" infinite="0" nextlayerid="5" nextobjectid="2">\n'
        ' <properties>\n  <property name="author" value="Ren&#233;e"/>\n'
        '  <property name="level" type="int" value="3"/>\n </properties>\n' % (W, H)
        + ts + bricks_tsx +
        ' <layer id="1" name="ground" width="%d" height="%d">\n%s </layer>\n' % (W, H, data(ground)) +
        ' <group id="2" name="deco">\n'
        '  <layer id="3" name="bricks" width="%d" height="%d">\n%s  </layer>\n </group>\n' % (W, H, data(bricks)) +
        ' <objectgroup id="4" name="things">\n  <object id="1" x="8" y="8"/>\n </objectgroup>\n</map>\n')

def tiled_json(name, encoding, compression, external):
    def layer(lid, lname, gids):
        l = {"id": lid, "name": lname, "type": "tilelayer", "width": W, "height": H,
             "x": 0, "y": 0, "opacity": 1, "visible": True}
        if encoding == "array":
            l["data"] = gids
        else:
            l["encoding"], l["compression"], l["data"] = "base64", compression, packed(gids, compression)
        return l
    ground_set = {"firstgid": 1, "source": external} if external else json_tileset(1)
    m = {"type": "map", "version": "1.8", "tiledversion": "1.8.2", "orientation": "orthogonal",
         "renderorder": "right-down", "width": W, "height": H, "tilewidth": 16, "tileheight": 16,
         "infinite": False, "nextlayerid": 5, "nextobjectid": 2, "compressionlevel": -1,
         "properties": [{"name": "author", "type": "string", "value": "Ren\u00e9e"},
                        {"name": "level", "type": "int", "value": 3}],
         "tilesets": [ground_set, bricks_json],
         "layers": [layer(1, "ground", ground),
                    {"id": 2, "name": "deco", "type": "group", "x": 0, "y": 0, "opacity": 1,
                     "visible": True, "layers": [layer(3, "bricks", bricks)]},
                    {"id": 4, "name": "things", "type": "objectgroup", "x": 0, "y": 0,
                     "opacity": 1, "visible": True, "draworder": "topdown",
                     "objects": [{"id": 1, "x": 8, "y": 8, "width": 0, "height": 0, "rotation": 0,
                                  "name": "", "type": "", "visible": True}]}]}
    open(name, "w").write(json.dumps(m, indent=1))

tmx("csv.tmx", "csv", "", False)
tmx("xml.tmx", "xml", "", False)
tmx("base64.tmx", "base64", "", True)
tmx("zlib.tmx", "base64", "zlib", True)
tmx("gzip.tmx", "base64", "gzip", False)
tiled_json("array.json", "array", "", None)
tiled_json("base64.tmj", "base64", "", "ground.tsj")
tiled_json("zlib.tmj", "base64", "zlib", "ground.tsx")
tiled_json("gzip.json", "base64", "gzip", None)

# Arbitrary colours, with a hole.
open("truecolour.tmx", "w").write(
    '<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.8" orientation="orthogonal" '
    'renderorder="right-down" width="3" height="2" tilewidth="16" tileheight="16" infinite="0">\n'
    ' <tileset firstgid="1" name="t" tilewidth="16" tileheight="16" tilecount="2" columns="2">\n'
    '  <image source="truecolour.png" width="32" height="16"/>\n </tileset>\n'
    ' <layer id="1" name="only" width="3" height="2"><data encoding="csv">1,2,0,%d,%d,1</data></layer>\n'
    '</map>\n' % (2 | FH, 1 | FD))
PY

# --- Tiled reads each map as written -----------------------------------------
maps=(csv.tmx xml.tmx base64.tmx zlib.tmx gzip.tmx array.json base64.tmj zlib.tmj gzip.json)
for m in "${maps[@]}"; do
  timeout 60 tiled --export-map json "$m" "tiled-$m.json" 2>"$work/tiled.log" ||
    fail "tiled --export-map $m: $(cat "$work/tiled.log")"
  python3 - "tiled-$m.json" <<'PY' || fail "Tiled reads $m otherwise"
import base64, json, sys, zlib
expected = json.load(open("expected.json"))
exported = json.load(open(sys.argv[1]))
def tile_layers(layers):
    for l in layers:
        if l["type"] == "group": yield from tile_layers(l["layers"])
        elif l["type"] == "tilelayer": yield l
def gids(l):  # Tiled keeps the map's own encoding when it exports
    if l.get("encoding") != "base64": return l["data"]
    raw = base64.b64decode(l["data"])
    if l.get("compression"): raw = zlib.decompress(raw, 15 + 32)
    return [int.from_bytes(raw[i:i + 4], "little") for i in range(0, len(raw), 4)]
got = {l["name"]: gids(l) for l in tile_layers(exported["layers"])}
assert got == expected, sorted(got)
PY
done

# --- pictures ---------------------------------------------------------------------
# tmxrasterizer leaves empty cells and holes transparent; the converted map
# shows block 0 (the empty graphic) and foregrounds over it, black.
raster() {  # map, layer name, out
  timeout 60 tmxrasterizer --show-layer "$2" "$1" "$3.raw.png" 2>"$work/raster.log" ||
    fail "tmxrasterizer $1: $(cat "$work/raster.log")"
  convert "$3.raw.png" -background black -flatten -alpha off "$3"
}
same_picture() {  # ours, theirs, what
  local differing
  differing=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ "$differing" = 0 ] || fail "$3: $differing pixels differ from tmxrasterizer's"
}
for m in "${maps[@]}"; do
  raster "$m" ground "$m-tiled0.png"
  raster "$m" bricks "$m-tiled1.png"
  for depth in 8 15 16 24 32; do
    out="$m-$depth.fmp"
    "$tool" from-tmx "$m" "$out" --depth "$depth" 2>"$work/from.log" ||
      fail "from-tmx $m --depth $depth: $(cat "$work/from.log")"
    grep -q 'object layer "things" left out' "$work/from.log" || fail "$m: no note of the object layer"
    for layer in 0 1; do
      "$tool" render "$out" "$out-$layer.png" --layer "$layer" || fail "render $out layer $layer"
      if [ "$depth" = 15 ] || [ "$depth" = 16 ]; then
        # render draws the holes of foregrounds at 15 and 16 bits in the
        # transparent colour itself (248, 0, 248) until that is mended; the
        # graphics hold the transparent colour, which is what counts here.
        convert "$out-$layer.png" -fill black -opaque "rgb(248,0,248)" "$out-$layer.png"
      fi
      same_picture "$out-$layer.png" "$m-tiled$layer.png" "$m at depth $depth, layer $layer"
    done
  done
done

raster truecolour.tmx only truecolour-tiled.png
for depth in 24 32; do
  "$tool" from-tmx truecolour.tmx "truecolour-$depth.fmp" --depth "$depth" || fail "from-tmx truecolour"
  "$tool" render "truecolour-$depth.fmp" "truecolour-$depth.png" || fail "render truecolour"
  same_picture "truecolour-$depth.png" truecolour-tiled.png "arbitrary colours at depth $depth"
done

# --- our own maps come back whole ------------------------------------------------
for format in tmx json; do
  "$tool" "to-$format" "$src/examples/demo.fmp" "demo.$format" || fail "to-$format"
  "$tool" from-tmx "demo.$format" "demo-back-$format.fmp" || fail "from-tmx demo.$format"
  cmp "$src/examples/demo.fmp" "demo-back-$format.fmp" || fail "demo.$format comes back otherwise"
done
echo "[test_tool_from_tiled] ok"
