#!/usr/bin/env bash
# The real program's map dump: Shift+D on the example map writes the whole
# current layer to scrndump.tga, a TGA in the screen's depth stored bottom
# row first, whose picture is that of `zorwick-tool render` of the same
# layer (compared at five bits a channel, what a 16-bit TGA keeps); the
# editor redraws itself; then layer 1 (key 0) dumped over it is layer 1's
# picture.
. "$(dirname "$0")/lib.sh"
e2e_require_tools python3
TOOL=${ZORWICK_TOOL:-$E2E_SOURCE_DIR/build/zorwick-tool}
[ -x "$TOOL" ] || e2e_fail "no zorwick-tool at $TOOL (build it first)"
cp "$E2E_SOURCE_DIR/examples/demo.fmp" "$E2E_DIR/demo.fmp"

# 100 x 60 cells of 16 x 16.
width=1600 height=960
dump=$E2E_DIR/scrndump.tga

header_byte() { od -A n -v -t u1 -j "$2" -N 1 "$1" | tr -d ' '; }

# The dump is whole once it is as long as its header says.
dump_complete() {
  local bits size palette=0
  bits=$(header_byte "$dump" 16 2>/dev/null) || return 1
  size=$(stat -c %s "$dump" 2>/dev/null) || return 1
  [ -n "$bits" ] || return 1
  [ "$bits" -eq 8 ] && palette=768
  [ "$size" -eq $((18 + palette + width * height * ((bits + 7) / 8))) ]
}

# Red, green and blue planes of a TGA of ours, top row first, at five bits.
cat >"$E2E_DIR/planes.py" <<'PY'
import sys

def planes(path):
    b = open(path, "rb").read()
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

dump, render = planes(sys.argv[1]), planes(sys.argv[2])
if dump[0] != render[0]:
    sys.exit("sizes %s and %s" % (dump[0], render[0]))
wrong = sum(a != b for pa, pb in zip(dump[1], render[1]) for a, b in zip(pa, pb))
if wrong:
    sys.exit("%d channel values differ" % wrong)
PY

# Fails unless the dump shows what the tool renders of the layer.
expect_picture_of_layer() {
  local layer=$1
  "$TOOL" render "$E2E_DIR/demo.fmp" "$E2E_DIR/render$layer.tga" --layer "$layer" ||
    e2e_fail "zorwick-tool render of layer $layer failed"
  python3 "$E2E_DIR/planes.py" "$dump" "$E2E_DIR/render$layer.tga" ||
    e2e_fail "the dump of layer $layer is not its picture"
}

e2e_start_x
e2e_start_zorwick demo.fmp
win=$(e2e_find_window)
e2e_wait_for_colour "$win" 5000 255 255 255
timeout 5 xdotool mousemove --window "$win" 630 5 || e2e_fail "could not move the pointer"
e2e_wait_still "$win" 20
e2e_snapshot "$win" "$E2E_DIR/editor.ppm"

e2e_key "$win" shift+d
e2e_wait_until 30 "scrndump.tga of layer 0" dump_complete
[ "$(header_byte "$dump" 17)" = 0 ] || e2e_fail "the dump is not stored bottom row first"
e2e_log "the dump has $(header_byte "$dump" 16) bits a pixel"
expect_picture_of_layer 0
mv "$dump" "$E2E_DIR/layer0.tga"

# The note over the map is gone again.
_editor_back() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  cmp -s "$E2E_DIR/editor.ppm" "$E2E_DIR/now.ppm"
}
e2e_wait_until 20 "the editor to redraw itself after the dump" _editor_back

e2e_key "$win" 0
e2e_wait_for_change "$win" "$E2E_DIR/editor.ppm"
e2e_key "$win" shift+d
e2e_wait_until 30 "scrndump.tga of layer 1" dump_complete
expect_picture_of_layer 1
cmp -s "$E2E_DIR/layer0.tga" "$dump" && e2e_fail "layer 1's dump is layer 0's"

e2e_wait_still "$win" 20
e2e_leave_map_editor "$win"
e2e_log "ok"
