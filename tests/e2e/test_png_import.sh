#!/usr/bin/env bash
# The real program on a copy of the example map (640 x 480, 16 x 16 blocks at
# depth 16, 29 graphics, 31 block structures): the block editor's I key opens
# the real file selector, which lists the PNG picture beside the map and a
# text file but offers only the picture; it is picked from the list with the
# keyboard and imported into new block structures. The picture, made by
# ImageMagick, has an alpha channel: a red block with a fully transparent
# square and three partly transparent pixels, a wholly transparent block and
# an opaque black one. SAVE writes the map; the saved file holds two new
# graphics (the black block is skipped) with pink where the picture was
# fully transparent and the colours of the partly transparent pixels, and two
# new block structures on them, and zorwick-tool finds the file sound.
. "$(dirname "$0")/lib.sh"
e2e_require_tools od dd

picture="$E2E_SOURCE_DIR/tests/fixtures/import/sprites_rgba.png"  # 48 x 16: 3 blocks
demo="$E2E_SOURCE_DIR/examples/demo.fmp"
tool=${ZORWICK_TOOL:-$E2E_SOURCE_DIR/build/zorwick-tool}
e2e_require_file "$picture"
e2e_require_file "$demo"
[ -x "$tool" ] || e2e_fail "no zorwick-tool at $tool (build it first)"
cp "$demo" "$E2E_DIR/map.fmp"
cp "$picture" "$E2E_DIR/sprites.png"
echo "not a picture" >"$E2E_DIR/notes.txt"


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

e2e_start_x
e2e_start_zorwick "$E2E_DIR/map.fmp"
win=$(e2e_find_window)

step "$win" "the block editor (key 2)" e2e_key "$win" 2
# The selector opens in the program's folder. Tab goes to the file list and
# Down takes its first file: with PNG offered that is sprites.png, the only
# picture there (without it, the list holds only the parent folder, and no
# import follows). Return accepts it.
step "$win" "the import file selector (key i)" e2e_key "$win" i
step "$win" "the file list (Tab, Down)" e2e_key "$win" Tab Down
step "$win" "choosing the picture (Return)" e2e_key "$win" Return
e2e_snapshot "$win" "$E2E_DIR/question.ppm"
step "$win" "new block structures (key y)" e2e_key "$win" y
e2e_snapshot "$win" "$E2E_DIR/progress.ppm"
[ "$(e2e_count_colour "$E2E_DIR/progress.ppm" 255 255 255)" -gt 3000 ] ||
  e2e_fail "no progress box after the import"
step "$win" "the end of the import (a click)" e2e_held_click "$win" 300 300
step "$win" "back to the map editor (ESC)" e2e_key "$win" Escape

# SAVE opens the selector on the map's own name; Return accepts it.
step "$win" "the save file selector (SAVE)" e2e_held_click "$win" 100 472
before_size=$(stat -c %s "$E2E_DIR/map.fmp")
e2e_key "$win" Return
_saved() { [ "$(stat -c %s "$E2E_DIR/map.fmp" 2>/dev/null || echo 0)" -gt "$before_size" ]; }
e2e_wait_until 20 "the map file to be written" _saved
e2e_wait_until 20 "the saved map" e2e_map_complete "$E2E_DIR/map.fmp"
e2e_wait_still "$win" 20
e2e_snapshot "$win" "$E2E_DIR/after_save.ppm"
white_before=$(e2e_count_colour "$E2E_DIR/after_save.ppm" 255 255 255)
e2e_key "$win" Escape
e2e_wait_for_colour "$win" $((white_before + 8000)) 255 255 255 20
e2e_key "$win" o
e2e_wait_exit 20
e2e_expect_status 0

# --- what was saved ----------------------------------------------------------

map="$E2E_DIR/map.fmp"
read -r mphd _ < <(fmp_chunk "$map" MPHD)
[ "$(fmp_u16 "$map" $((mphd + 20)))" = 33 ] || e2e_fail "block_count is not 31 + 2"
[ "$(fmp_u16 "$map" $((mphd + 22)))" = 31 ] || e2e_fail "graphic_count is not 29 + 2"
read -r bgfx bgfx_size < <(fmp_chunk "$map" BGFX)
[ "$bgfx_size" = $((31 * 512)) ] || e2e_fail "BGFX holds $bgfx_size bytes, not 31 graphics"

# Graphic 29, the red block, pixel by pixel as RRRRRGGGGGGBBBBB, high byte
# first: the top row starts with blue (alpha 1), yellow (alpha 128) and cyan
# (alpha 254), each opaque in its own colour; the square from (4, 4) to
# (11, 11) is the transparent pink.
red=f800 pink=f81f
expected=""
for ((y = 0; y < 16; y++)); do
  for ((x = 0; x < 16; x++)); do
    if ((y == 0 && x == 0)); then expected+=001f
    elif ((y == 0 && x == 1)); then expected+=ffc0
    elif ((y == 0 && x == 2)); then expected+=07df
    elif ((x >= 4 && x < 12 && y >= 4 && y < 12)); then expected+=$pink
    else expected+=$red; fi
  done
done
got=$(fmp_hex "$map" $((bgfx + 29 * 512)) 512)
[ "$got" = "$expected" ] || e2e_fail "graphic 29 is ${got:0:64}..., expected ${expected:0:64}..."
# Graphic 30, the wholly transparent block, is all pink.
got=$(fmp_hex "$map" $((bgfx + 30 * 512)) 512)
[ "$got" = "$(printf "$pink%.0s" $(seq 256))" ] || e2e_fail "graphic 30 is not all pink: ${got:0:64}"
# The graphics before them are those of the example map.
[ "$(fmp_hex "$map" "$bgfx" $((29 * 512)))" = "$(fmp_hex "$E2E_DIR/map.BAK" \
  "$(fmp_chunk "$E2E_DIR/map.BAK" BGFX | cut -d' ' -f1)" $((29 * 512)))" ] ||
  e2e_fail "the example map's graphics changed"

read -r bkdt _ < <(fmp_chunk "$map" BKDT)
for i in 0 1; do
  bg=$(fmp_i32 "$map" $((bkdt + (31 + i) * 32)))
  [ "$bg" = $(((29 + i) * 512)) ] || e2e_fail "block $((31 + i)) shows offset $bg"
done

"$tool" check "$map" >"$E2E_DIR/check.txt" 2>&1 ||
  e2e_fail "zorwick-tool check finds the saved map unsound: $(cat "$E2E_DIR/check.txt")"
e2e_log "ok"
