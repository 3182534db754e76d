#!/usr/bin/env bash
# The block editor in the real program: key 2 opens it on the example map, N
# inserts a block after the current one and opens its properties, BG picks its
# background on the graphic picker, Done stores it and ESC goes back to the
# map. The new block is painted on the map and saved; the saved file holds
# the new block structure, and every cell that named a later block names the
# next one.
. "$(dirname "$0")/lib.sh"
e2e_require_tools od cmp

e2e_require_file "$E2E_SOURCE_DIR/examples/demo.fmp"
map="$E2E_DIR/map.fmp"
cp "$E2E_SOURCE_DIR/examples/demo.fmp" "$map"

# --- reading the map file ---------------------------------------------------

# Little-endian signed numbers of `size` bytes (2 or 4) at a file offset.
read_int() { od -A n -v -t "d$3" -j "$2" -N "$3" "$1" | tr -d ' '; }
read_be32() {
  local b
  b=($(od -A n -v -t u1 -j "$2" -N 4 "$1"))
  echo $(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
}
# "offset size" of a chunk's data, or nothing.
chunk() {
  local file=$1 id=$2 at=12 length size
  length=$(stat -c %s "$file")
  while [ $((at + 8)) -le "$length" ]; do
    size=$(read_be32 "$file" $((at + 4)))
    if [ "$(dd if="$file" bs=1 skip="$at" count=4 status=none)" = "$id" ]; then
      echo "$((at + 8)) $size"
      return
    fi
    at=$((at + 8 + size))
  done
}
# The chunk's data, one signed 16-bit number a line.
chunk_int16s() {
  local where
  where=($(chunk "$1" "$2"))
  [ ${#where[@]} -eq 2 ] || e2e_fail "$1 has no $2 chunk"
  od -A n -v -t d2 -j "${where[0]}" -N "${where[1]}" "$1" | tr -s ' ' '\n' | sed '/^$/d'
}

edhd=($(chunk "$map" EDHD))
view_x=$(read_int "$map" "${edhd[0]}" 2)
view_y=$(read_int "$map" $((edhd[0] + 2)) 2)
graphic_first=$(read_int "$map" $((edhd[0] + 18)) 2)
current=$(read_int "$map" $((edhd[0] + 20)) 2)
mphd=($(chunk "$map" MPHD))
map_width=$(read_int "$map" $((mphd[0] + 4)) 2)
bytes_per_pixel=$(($(read_int "$map" $((mphd[0] + 16)) 2) == 15 ? 2 : $(read_int "$map" $((mphd[0] + 16)) 2) / 8))
graphic_size=$(($(read_int "$map" $((mphd[0] + 12)) 2) * $(read_int "$map" $((mphd[0] + 14)) 2) * bytes_per_pixel))
bkdt=($(chunk "$map" BKDT))
old_blocks=$((bkdt[1] / 32))
new_block=$((current + 1))

# --- driving the program ------------------------------------------------------

shot() { e2e_snapshot "$win" "$E2E_DIR/$1.ppm"; }
white() { e2e_count_colour "$E2E_DIR/$1.ppm" 255 255 255; }

# Which screen is up, told by a few pixels: white is paper, black the cleared
# screen. The map editor's wide panel starts with a white box at (10, 452),
# where the block editor and the graphic picker are black; the block
# editor's top bar is white at (300, 5); the dialog (its 320 x 200 layout
# centred, corner at (160, 140)) is white at (165, 250), left of the preview.
pixel_is() { [ "$(e2e_pixel "$E2E_DIR/now.ppm" "$1" "$2")" = "$3" ]; }
screen_is() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  case $1 in
    map) pixel_is 10 452 "255 255 255" ;;
    editor) pixel_is 300 5 "255 255 255" && pixel_is 10 452 "0 0 0" && pixel_is 165 250 "0 0 0" ;;
    dialog) pixel_is 165 250 "255 255 255" && pixel_is 10 452 "0 0 0" ;;
    picker) pixel_is 165 250 "0 0 0" && pixel_is 10 470 "0 0 0" ;;
  esac
}
wait_for_screen() { e2e_wait_until 15 "the $1 screen" screen_is "$1"; }

# When asked to, saves a part of the window as <name>.png, with the pointer
# moved off the picture (to the right edge) and the drawing settled.
keep_picture() {
  local shot=$1
  shift
  [ -n "${ZORWICK_SCREENS_DIR:-}" ] || return 0
  e2e_require_tools pnmtopng
  timeout 5 xdotool mousemove --window "$win" 639 300 || e2e_fail "could not move the pointer"
  e2e_wait_still "$win" 10
  cp "$E2E_DIR/still_b.ppm" "$E2E_DIR/$shot.ppm"
  e2e_keep_picture "$E2E_DIR/$shot.ppm" "$@"
}

e2e_start_x
e2e_start_zorwick "$map"
win=$(e2e_find_window)
[ "$(e2e_window_size "$win")" = "640 480" ] || e2e_fail "window is not 640 x 480"
wait_for_screen map

e2e_key "$win" 2
wait_for_screen editor
# N inserts the block and opens its properties.
e2e_key "$win" n
wait_for_screen dialog
e2e_held_click "$win" $((160 + 16 + 24)) $((140 + 160 + 8))  # &BG
wait_for_screen picker
# Cell 3 of the graphic strip, along the top of the screen.
if [ "$graphic_first" -eq 0 ]; then picked=3; else picked=$((graphic_first + 2)); fi
e2e_held_click "$win" $((3 * 16 + 8)) 8
wait_for_screen dialog
keep_picture dialog block_properties 160 140 320 184

e2e_held_click "$win" $((160 + 256 + 24)) $((140 + 160 + 8))  # &Done
wait_for_screen editor
keep_picture editor block_editor 0 0 640 480
e2e_key "$win" Escape
wait_for_screen map

# Paint the new block into map column 10, row 5 of the view. The program
# reads its input in order, so the stroke ends before the next click starts.
paint_x=$((view_x + 10)) paint_y=$((view_y + 5))
e2e_held_click "$win" $((10 * 16 + 8)) $((5 * 16 + 8))

# SAVE (the wide panel's second box, bottom row), then the file selector's
# OK on the name it offers, the map's own.
shot painted
e2e_held_click "$win" 100 470
e2e_wait_for_colour "$win" $(($(white painted) + 20000)) 255 255 255 15
e2e_key "$win" Return
e2e_wait_until 15 "the backup of the old map" test -f "$E2E_DIR/map.BAK"
e2e_wait_until 15 "the saved map" e2e_map_complete "$map"
selector_gone() {
  shot now
  [ "$(white now)" -lt $(($(white painted) + 10000)) ]
}
e2e_wait_until 15 "the map editor after saving" selector_gone
e2e_key "$win" Escape
e2e_wait_for_colour "$win" $(($(white now) + 8000)) 255 255 255 15
e2e_key "$win" o
e2e_wait_exit 20
e2e_expect_status 0

# --- what was saved -------------------------------------------------------------

old="$E2E_DIR/map.BAK"
new_bkdt=($(chunk "$map" BKDT))
[ $((new_bkdt[1] / 32)) -eq $((old_blocks + 1)) ] ||
  e2e_fail "saved $((new_bkdt[1] / 32)) block structures, expected $((old_blocks + 1))"
record() {  # the 32 bytes of record n in file $1's BKDT at data offset $2
  od -A n -v -t x1 -j $(($2 + 32 * $3)) -N 32 "$1" | tr -d ' \n'
}
fresh=$(od -A n -v -t d4 -j $((new_bkdt[0] + 32 * new_block)) -N 32 "$map" | xargs)
expected_fresh="$((picked * graphic_size)) 0 0 0 0 0 0 0"
[ "$fresh" = "$expected_fresh" ] ||
  e2e_fail "new block $new_block holds [$fresh], expected [$expected_fresh]"
for n in 0 "$current" "$new_block" $((old_blocks - 1)); do
  if [ "$n" -lt "$new_block" ]; then
    [ "$(record "$map" "${new_bkdt[0]}" "$n")" = "$(record "$old" "${bkdt[0]}" "$n")" ] ||
      e2e_fail "block $n changed"
  elif [ "$n" -lt "$old_blocks" ]; then
    [ "$(record "$map" "${new_bkdt[0]}" $((n + 1)))" = "$(record "$old" "${bkdt[0]}" "$n")" ] ||
      e2e_fail "block $n did not move to $((n + 1))"
  fi
done

# Every cell of layer 0 as it must read now: later blocks one on, the painted
# cell the new block.
chunk_int16s "$old" BODY >"$E2E_DIR/old_body"
chunk_int16s "$map" BODY >"$E2E_DIR/new_body"
awk -v first=$((new_block * 32)) -v painted=$((paint_y * map_width + paint_x)) \
  '{ v = $1; if (v >= first) v += 32; if (NR - 1 == painted) v = first; print v }' \
  "$E2E_DIR/old_body" >"$E2E_DIR/expected_body"
cmp -s "$E2E_DIR/expected_body" "$E2E_DIR/new_body" ||
  e2e_fail "the saved cells are not the renumbered ones: $(diff "$E2E_DIR/expected_body" \
    "$E2E_DIR/new_body" | head -n 6 | tr '\n' ' ')"
renumbered=$(awk -v first=$((new_block * 32)) '$1 >= first' "$E2E_DIR/old_body" | wc -l)
[ "$renumbered" -gt 0 ] || e2e_fail "the map has no cell behind the new block to renumber"
e2e_log "ok ($renumbered cells renumbered)"
