#!/usr/bin/env bash
# The map editor's tools on the example map, through the real program: layer
# 1 is deleted and made anew (empty), a 7 x 3 brush is grabbed from layer 0
# and stamped on layer 1, the map is resized to 110 x 70 with the old map
# anchored bottom right, all five export files are written through the real
# dialog and file selector, and the map is saved. The files and the saved
# map must hold exactly what was done.
#
# With ZORWICK_SCREENS_DIR set, the brush screen and the resize and export
# dialogs are also saved there as PNG pictures for the user guide.
. "$(dirname "$0")/lib.sh"
e2e_require_tools pnmtopng tgatoppm python3

# The generic export name is cut at the first full stop of the whole path,
# and the test's own folder has one in its name: the files go to a folder
# without any.
out=$(mktemp -d "${TMPDIR:-/tmp}/zorwick_tools_XXXXXX")
case "$out" in *.*) e2e_fail "no folder without a full stop for the export" ;; esac
trap 'status=$?; rm -rf "$out"; set +e; (exit "$status"); e2e_cleanup' EXIT

pointer_aside() {
  timeout 5 xdotool mousemove --window "$1" 630 5 || e2e_fail "could not move the pointer"
}

# A click, then a wait until the window has changed and is still again.
click_and_settle() {
  local win=$1 x=$2 y=$3
  pointer_aside "$win"
  e2e_wait_still "$win" 20
  e2e_snapshot "$win" "$E2E_DIR/before_click.ppm"
  e2e_held_click "$win" "$x" "$y"
  pointer_aside "$win"
  e2e_wait_for_change "$win" "$E2E_DIR/before_click.ppm" 20
  e2e_wait_still "$win" 20
}

# Keys, then a wait until the window has changed and is still again.
keys_and_settle() {
  local win=$1
  shift
  e2e_wait_still "$win" 20
  e2e_snapshot "$win" "$E2E_DIR/before_keys.ppm"
  e2e_key "$win" "$@"
  e2e_wait_for_change "$win" "$E2E_DIR/before_keys.ppm" 20
  e2e_wait_still "$win" 20
}

# Replaces the text of the focused edit field (at most `n` characters long).
retype() {
  local win=$1 n=$2 text=$3
  e2e_key "$win" End
  e2e_focus "$win"
  timeout 30 xdotool key --repeat "$n" --delay 15 BackSpace || e2e_fail "could not erase"
  timeout 30 xdotool type --delay 40 "$text" || e2e_fail "could not type $text"
}

demo="$E2E_SOURCE_DIR/examples/demo.fmp"
e2e_require_file "$demo"
cp "$demo" "$out/demo.fmp"
e2e_start_x
e2e_start_zorwick "$out/demo.fmp"
win=$(e2e_find_window)
[ "$(e2e_window_size "$win")" = "640 480" ] || e2e_fail "the window is not 640 x 480"
e2e_wait_still "$win" 20

# The example map: 100 x 60 blocks of 16 x 16, the view at row 30, and the
# wide panel from y = 448.

# BRUSHES (top row of box 4), slot 1, a drag from screen cell (8, 6) to
# (14, 8), over coins and bricks: map cells (8..14, 36..38) of layer 0. The
# outline is looked at while the button is still down. Then Done.
click_and_settle "$win" 250 455
e2e_snapshot "$win" "$E2E_DIR/brushes.ppm"
[ "$(e2e_pixel "$E2E_DIR/brushes.ppm" 5 470)" = "0 0 0" ] || e2e_fail "no brush screen panel"
e2e_held_click "$win" 397 455
e2e_focus "$win"
timeout 5 xdotool mousemove --window "$win" 136 104 mousedown 1 || e2e_fail "could not press"
sleep 0.15
timeout 5 xdotool mousemove --window "$win" 184 120 || e2e_fail "could not drag"
sleep 0.15
# The top-left pixel of cell (14, 8): the pointer hides none of the outline.
timeout 5 xdotool mousemove --window "$win" 224 128 || e2e_fail "could not drag"
# The outline around cells 8..14 by 6..8: at its top-left corner paper, then
# ink one pixel in; at its bottom-right corner ink, then paper one pixel in.
e2e_wait_until 10 "the grab's outline" \
  eval 'e2e_snapshot "$win" "$E2E_DIR/grab.ppm" &&
        [ "$(e2e_pixel "$E2E_DIR/grab.ppm" 128 100)" = "255 255 255" ] &&
        [ "$(e2e_pixel "$E2E_DIR/grab.ppm" 129 101)" = "0 0 0" ] &&
        [ "$(e2e_pixel "$E2E_DIR/grab.ppm" 239 143)" = "0 0 0" ] &&
        [ "$(e2e_pixel "$E2E_DIR/grab.ppm" 238 142)" = "255 255 255" ]'
e2e_keep_picture "$E2E_DIR/grab.ppm" brushes 0 0 640 480
timeout 5 xdotool mouseup 1 || e2e_fail "could not release"
click_and_settle "$win" 620 470

# Layer 1 of the example exists: 0 goes up to it, 8 deletes it (OK), and 0
# then offers to make it anew (OK).
keys_and_settle "$win" 0
keys_and_settle "$win" 8
keys_and_settle "$win" o
keys_and_settle "$win" 0
keys_and_settle "$win" o

# The brush, current since the grab, stamped with its corner on screen cell
# (10, 5): map cells (10..16, 35..37) of layer 1.
click_and_settle "$win" 168 88

# RESIZE (bottom row of box 4): anchor 9, 110 x 70, "&Resize". The dialog's
# frame is at (160, 140).
click_and_settle "$win" 250 470
e2e_held_click "$win" 260 250
e2e_wait_still "$win" 20
e2e_held_click "$win" 370 185
retype "$win" 6 "0110"
e2e_held_click "$win" 370 217
retype "$win" 6 "0070"
pointer_aside "$win"
e2e_wait_still "$win" 20
e2e_snapshot "$win" "$E2E_DIR/resize.ppm"
e2e_keep_picture "$E2E_DIR/resize.ppm" resize 160 140 320 184
click_and_settle "$win" 200 308

# EXPORT (bottom row of box 5): the five check boxes, "&Export", then the
# generic name typed into the file selector.
click_and_settle "$win" 330 470
for y in 173 183 193 203 213; do e2e_held_click "$win" 180 "$y"; done
pointer_aside "$win"
e2e_wait_still "$win" 20
e2e_snapshot "$win" "$E2E_DIR/export.ppm"
e2e_keep_picture "$E2E_DIR/export.ppm" export 160 140 320 184
click_and_settle "$win" 200 308
retype "$win" 120 "$out/lvl"
e2e_key "$win" Return
e2e_wait_until 20 "the export files" test -s "$out/lvl.TGA"

# The block picker (right button) and the author dialog (i), for the guide's
# pictures only: each is left again as it was (the picker by the right button
# twice more, through the anim page; the dialog by Done).
if [ -n "${ZORWICK_SCREENS_DIR:-}" ]; then
  right_and_settle() {
    pointer_aside "$win"
    wait_still "$win"
    e2e_snapshot "$win" "$E2E_DIR/before_right.ppm"
    e2e_focus "$win"
    timeout 5 xdotool mousedown 3 || e2e_fail "could not press the right button"
    sleep 0.15
    timeout 5 xdotool mouseup 3 || e2e_fail "could not release the right button"
    e2e_wait_for_change "$win" "$E2E_DIR/before_right.ppm" 20
    wait_still "$win"
  }
  right_and_settle
  e2e_snapshot "$win" "$E2E_DIR/picker.ppm"
  keep_picture "$E2E_DIR/picker.ppm" block_picker 0 0 640 480
  right_and_settle
  right_and_settle
  keys_and_settle "$win" i
  e2e_snapshot "$win" "$E2E_DIR/author.ppm"
  keep_picture "$E2E_DIR/author.ppm" author 160 178 320 125
  click_and_settle "$win" 443 283
fi

# SAVE (bottom row of box 2) under a new name, then quit.
click_and_settle "$win" 100 470
retype "$win" 120 "$out/saved.fmp"
e2e_key "$win" Return
e2e_wait_until 20 "the saved map" test -s "$out/saved.fmp"
e2e_wait_still "$win" 20
keys_and_settle "$win" Escape
e2e_key "$win" o
e2e_wait_exit 20
e2e_expect_status 0

tgatoppm "$out/lvl.TGA" >"$out/sheet.ppm" 2>/dev/null || e2e_fail "tgatoppm cannot read lvl.TGA"

python3 - "$out" <<'PY' || e2e_fail "the files do not hold what was done"
import struct, sys
out = sys.argv[1]

def read(name):
    with open(f"{out}/{name}", "rb") as f:
        return f.read()

def chunks(data):
    assert data[:4] == b"FORM" and data[8:12] == b"FMAP", "not a map file"
    found, pos = {}, 12
    while pos < len(data):
        ident, size = data[pos:pos + 4].decode(), struct.unpack(">I", data[pos + 4:pos + 8])[0]
        found[ident] = data[pos + 8:pos + 8 + size]
        pos += 8 + size
    return found

def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)

saved = chunks(read("saved.fmp"))
width, height = struct.unpack("<hh", saved["MPHD"][4:8])
block_w, block_h = struct.unpack("<hh", saved["MPHD"][12:16])
graphics = struct.unpack("<h", saved["MPHD"][22:24])[0]
if (width, height) != (110, 70):
    fail(f"saved map is {width} x {height}, expected 110 x 70")
if "LYR1" not in saved:
    fail("no layer 1 in the saved map")

def cells(layer):
    return struct.unpack(f"<{width * height}h", layer)

body, lyr1 = cells(saved["BODY"]), cells(saved["LYR1"])
# Anchor 9 moved every old cell 10 right and 10 down.
brush = [body[(36 + 10 + i) * width + 8 + 10 + j] for i in range(3) for j in range(7)]
stamp = [lyr1[(35 + 10 + i) * width + 10 + 10 + j] for i in range(3) for j in range(7)]
if not any(brush):
    fail("the grabbed cells are all block 0: the test proves nothing")
if stamp != brush:
    fail(f"layer 1 holds {stamp} where the brush {brush} was stamped")
others = sum(1 for v in lyr1 if v) - sum(1 for v in stamp if v)
if others:
    fail(f"layer 1 has {others} more cells set than the stamp")
if any(body[y * width + x] for y in range(10) for x in range(width)):
    fail("the rows the resize added above the old map are not all block 0")

if read("lvl.CMA") != saved["CMAP"]:
    fail("lvl.CMA differs from the colour map")
if read("lvl.MAR") != saved["LYR1"]:
    fail("lvl.MAR is not the current layer, layer 1")
gfx = read("lvl.GFX")
if gfx != saved["BGFX"][:len(gfx)] or len(gfx) != graphics * block_w * block_h * 2:
    fail("lvl.GFX differs from the graphics")
abd = read("lvl.ABD")
length = struct.unpack("<I", abd[:4])[0]
if abd[4:4 + length] != saved["ANDT"] or abd[4 + length:] != saved["BKDT"]:
    fail("lvl.ABD differs from the anim and block data")

with open(f"{out}/sheet.ppm", "rb") as f:
    magic, w, h = f.readline(), *map(int, f.readline().split())
if (w, h) != (20 * block_w, (graphics // 20 + 1) * block_h):
    fail(f"the sheet is {w} x {h}")
PY
e2e_log "ok"
