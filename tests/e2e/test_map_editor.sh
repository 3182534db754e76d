#!/usr/bin/env bash
# The real map editor: open a map, paint a stroke with the left button, fill
# a region with F, save through the real file selector under a new name, save
# again under that name, quit. The saved file holds exactly the painted and
# filled cells, the first save stands under its backup name, and the opened
# file is untouched.
#
# With ZORWICK_SCREENS_DIR set, the editor's picture after the fill is saved
# there as map_editor.png.
. "$(dirname "$0")/lib.sh"

map_cells=${ZORWICK_BINARY_DIR:-$E2E_SOURCE_DIR/build}/map_cells
[ -x "$map_cells" ] || e2e_fail "no map_cells tool at $map_cells (build it first)"

# 40 x 30 cells of 16 x 16 on a 640 x 480 screen: block 1 everywhere, a
# rectangle of block 2 over columns 10..14 and rows 8..11, block 3 current.
"$map_cells" make "$E2E_DIR/opened.fmp" || e2e_fail "could not make the test map"
opened_sum=$(sha256sum <"$E2E_DIR/opened.fmp")

# What the saved map must hold: block 3 (cell 96) along row 3 from column 2
# to 7 (the stroke) and over the rectangle (the fill), block 1 (32) elsewhere.
expected() {
  echo "40 30"
  awk 'BEGIN {
    for (y = 0; y < 30; ++y) {
      line = ""
      for (x = 0; x < 40; ++x) {
        v = 32
        if (y == 3 && x >= 2 && x <= 7) v = 96
        if (x >= 10 && x <= 14 && y >= 8 && y <= 11) v = 96
        line = line (x ? " " : "") v
      }
      print line
    }
  }'
}

cell_x() { echo $(($1 * 16 + 8)); }

e2e_start_x
e2e_start_zorwick opened.fmp
win=$(e2e_find_window)
size=$(e2e_window_size "$win")
[ "$size" = "640 480" ] || e2e_fail "window is $size, expected 640 480"
# The wide panel's boxes are white: wait for them before acting.
e2e_wait_for_colour "$win" 5000 255 255 255

# Allegro learns where the pointer is from its motion within the window, so
# the pointer is moved in there first, and moved again before the press.
e2e_focus "$win"
e2e_point_at "$win" 300 200
e2e_point_at "$win" "$(cell_x 2)" "$(cell_x 3)"

# A stroke along row 3, through the middle of every cell from column 2 to 7.
e2e_snapshot "$win" "$E2E_DIR/before_stroke.ppm"
timeout 5 xdotool mousedown 1 || e2e_fail "could not press the button"
sleep 0.15
for x in 3 4 5 6 7; do e2e_point_at "$win" "$(cell_x "$x")" "$(cell_x 3)"; done
timeout 5 xdotool mouseup 1 || e2e_fail "could not release the button"
e2e_wait_for_change "$win" "$E2E_DIR/before_stroke.ppm"

# F over the rectangle fills it with the current block.
e2e_snapshot "$win" "$E2E_DIR/before_fill.ppm"
e2e_point_at "$win" "$(cell_x 12)" "$(cell_x 9)"
e2e_key "$win" f
e2e_wait_for_change "$win" "$E2E_DIR/before_fill.ppm"

if [ -n "${ZORWICK_SCREENS_DIR:-}" ]; then
  e2e_snapshot "$win" "$E2E_DIR/shot.ppm"
  pnmtopng "$E2E_DIR/shot.ppm" >"$ZORWICK_SCREENS_DIR/map_editor.png" 2>/dev/null ||
    e2e_fail "could not write the screenshot"
fi

# Waits until the window shows exactly the picture of a PPM file again.
wait_for_picture() {
  local picture=$1 what=$2
  _same_picture() {
    e2e_snapshot "$win" "$E2E_DIR/now.ppm"
    cmp -s "$picture" "$E2E_DIR/now.ppm"
  }
  e2e_wait_until 15 "$what" _same_picture
}

# SAVE (bottom half of the second panel box) opens the file selector on the
# current file name; a new name replaces it, or the offered one is taken.
# Once the file is written the editor redraws the picture it had.
save_as() {
  local name=$1 written=$2
  e2e_focus "$win"
  e2e_point_at "$win" 100 472
  e2e_snapshot "$win" "$E2E_DIR/before_save.ppm"
  # Held a moment: the editor polls the button, and a click that is over
  # between two polls is never seen.
  timeout 5 xdotool mousedown 1 || e2e_fail "could not press SAVE"
  sleep 0.15
  timeout 5 xdotool mouseup 1 || e2e_fail "could not release SAVE"
  e2e_wait_for_change "$win" "$E2E_DIR/before_save.ppm"
  if [ -n "$name" ]; then
    timeout 20 xdotool key --delay 2 --repeat 255 BackSpace || e2e_fail "could not clear the name"
    timeout 10 xdotool type --delay 60 "$name" || e2e_fail "could not type $name"
  fi
  e2e_key "$win" Return
  e2e_wait_until 15 "$written to be written" test -s "$E2E_DIR/$written"
  wait_for_picture "$E2E_DIR/before_save.ppm" "the editor's picture after saving"
}

save_as saved.fmp saved.fmp
cp "$E2E_DIR/saved.fmp" "$E2E_DIR/first_save.fmp"
save_as "" saved.BAK

e2e_quit_map_editor "$win"

[ -f "$E2E_DIR/saved.fmp" ] || e2e_fail "the second save left no saved.fmp"
"$map_cells" dump "$E2E_DIR/saved.fmp" >"$E2E_DIR/saved.txt" || e2e_fail "saved.fmp does not load"
expected >"$E2E_DIR/expected.txt"
diff "$E2E_DIR/expected.txt" "$E2E_DIR/saved.txt" >"$E2E_DIR/diff.txt" ||
  e2e_fail "saved cells differ from the stroke and the fill: $(head -c 2000 "$E2E_DIR/diff.txt")"
cmp -s "$E2E_DIR/first_save.fmp" "$E2E_DIR/saved.BAK" ||
  e2e_fail "saved.BAK is not the first save"
[ "$(sha256sum <"$E2E_DIR/opened.fmp")" = "$opened_sum" ] || e2e_fail "the opened file changed"
[ ! -e "$E2E_DIR/opened.BAK" ] || e2e_fail "saving under a new name renamed the opened file"
e2e_log "ok"
