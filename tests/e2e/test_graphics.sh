#!/usr/bin/env bash
# The real program on a copy of the example map (640 x 480, 16 x 16 blocks at
# depth 16, 29 graphics, 31 block structures): the block editor's I key
# imports a BMP made by ImageMagick through the real file selector into new
# block structures; the graphics manager opens the first imported graphic in
# the graphic editor, where pixel (0, 0) is painted in the transparent pink;
# SAVE writes the map, and the saved file holds the 8 imported graphics, the
# 8 new block structures on them and the painted pixel.
#
# With ZORWICK_SCREENS_DIR set, the graphics manager and the graphic editor
# are also saved there as PNG pictures for the user guide.
. "$(dirname "$0")/lib.sh"
e2e_require_tools pnmtopng od dd

picture="$E2E_SOURCE_DIR/tests/fixtures/import/grid_rgb.bmp"  # 64 x 32: 8 blocks
demo="$E2E_SOURCE_DIR/examples/demo.fmp"
e2e_require_file "$picture"
e2e_require_file "$demo"
cp "$demo" "$E2E_DIR/map.fmp"
cp "$picture" "$E2E_DIR/grid.bmp"

# --- driving the window ----------------------------------------------------

# Runs one step ("$@" after the window id) and waits until the window has
# changed and come to rest again; `what` names the step in a failure.
step() {
  local win=$1 what=$2
  shift 2
  e2e_wait_still "$win" 20
  e2e_snapshot "$win" "$E2E_DIR/before.ppm"
  "$@"
  e2e_zorwick_running || e2e_fail "zorwick ended at: $what"
  e2e_wait_for_change "$win" "$E2E_DIR/before.ppm" 20
  e2e_wait_still "$win" 20
}

# Moves the pointer to where the screens draw nothing, out of the pictures.
pointer_aside() {
  timeout 5 xdotool mousemove --window "$1" 630 300 || e2e_fail "could not move the pointer"
}

e2e_start_x
e2e_start_zorwick "$E2E_DIR/map.fmp"
win=$(e2e_find_window)

step "$win" "the block editor (key 2)" e2e_key "$win" 2
# The file selector opens in the program's folder, where the picture is.
step "$win" "the import file selector (key i)" e2e_key "$win" i
step "$win" "choosing the picture" e2e_key "$win" g r i d period b m p Return
step "$win" "new block structures (key y)" e2e_key "$win" y
e2e_snapshot "$win" "$E2E_DIR/progress.ppm"
[ "$(e2e_count_colour "$E2E_DIR/progress.ppm" 255 255 255)" -gt 3000 ] ||
  e2e_fail "no progress box after the import"
step "$win" "the end of the import (a click)" e2e_held_click "$win" 300 300
step "$win" "the graphics manager (GRAPHICS)" e2e_held_click "$win" 340 472
pointer_aside "$win"
e2e_wait_still "$win" 20
e2e_keep_picture "$E2E_DIR/still_b.ppm" graphics_manager
# Graphic 29, the first imported one, stands in column 29 of the sheet's
# first row.
step "$win" "the graphic editor (graphic 29)" e2e_held_click "$win" 472 8
e2e_held_click "$win" 423 472  # T: the current colour becomes the transparent pink
step "$win" "painting pixel (0, 0)" e2e_held_click "$win" 10 10
pointer_aside "$win"
e2e_wait_still "$win" 20
e2e_snapshot "$win" "$E2E_DIR/editor.ppm"
[ "$(e2e_pixel "$E2E_DIR/editor.ppm" 10 10)" = "255 0 255" ] ||
  e2e_fail "the magnified pixel (0, 0) is $(e2e_pixel "$E2E_DIR/editor.ppm" 10 10), not pink"
e2e_keep_picture "$E2E_DIR/editor.ppm" graphic_editor
step "$win" "back to the manager (Accept)" e2e_held_click "$win" 600 472
step "$win" "back to the block editor (Done)" e2e_held_click "$win" 620 472
step "$win" "back to the map editor (ESC)" e2e_key "$win" Escape

# SAVE opens the selector on the map's own name; Return accepts it.
step "$win" "the save file selector (SAVE)" e2e_held_click "$win" 100 472
before_size=$(stat -c %s "$E2E_DIR/map.fmp")
e2e_key "$win" Return
_saved() { [ "$(stat -c %s "$E2E_DIR/map.fmp" 2>/dev/null || echo 0)" -gt "$before_size" ]; }
e2e_wait_until 20 "the map file to be written" _saved
e2e_wait_still "$win" 20
e2e_snapshot "$win" "$E2E_DIR/after_save.ppm"
white_before=$(e2e_count_colour "$E2E_DIR/after_save.ppm" 255 255 255)
e2e_key "$win" Escape
e2e_wait_for_colour "$win" $((white_before + 8000)) 255 255 255 20
e2e_key "$win" o
e2e_wait_exit 20
e2e_expect_status 0

map="$E2E_DIR/map.fmp"
read -r mphd _ < <(fmp_chunk "$map" MPHD)
[ "$(fmp_u16 "$map" $((mphd + 20)))" = 39 ] || e2e_fail "block_count is not 31 + 8"
[ "$(fmp_u16 "$map" $((mphd + 22)))" = 37 ] || e2e_fail "graphic_count is not 29 + 8"
read -r bgfx bgfx_size < <(fmp_chunk "$map" BGFX)
[ "$bgfx_size" = $((37 * 512)) ] || e2e_fail "BGFX holds $bgfx_size bytes, not 37 graphics"
# Graphic 29 is the picture's top-left block, (248, 0, 0) as RRRRRGGGGGGBBBBB,
# but for the painted pixel; graphic 30 is the next block, (0, 248, 0).
[ "$(fmp_hex "$map" $((bgfx + 29 * 512)) 6)" = f81ff800f800 ] ||
  e2e_fail "graphic 29 starts $(fmp_hex "$map" $((bgfx + 29 * 512)) 6)"
[ "$(fmp_hex "$map" $((bgfx + 30 * 512)) 4)" = 07c007c0 ] ||
  e2e_fail "graphic 30 starts $(fmp_hex "$map" $((bgfx + 30 * 512)) 4)"
read -r bkdt _ < <(fmp_chunk "$map" BKDT)
for i in 0 1 2 3 4 5 6 7; do
  bg=$(fmp_i32 "$map" $((bkdt + (31 + i) * 32)))
  [ "$bg" = $(((29 + i) * 512)) ] || e2e_fail "block $((31 + i)) shows offset $bg"
done
e2e_log "ok"
