#!/usr/bin/env bash
# The mouse pointer after the animation preview of the real program: the
# preview hides it while it plays; once ESC has ended it (a short press, a
# long one, or after the pointer moved meanwhile) the map editor shows the
# pointer again wherever the mouse is.
. "$(dirname "$0")/lib.sh"

demo="$E2E_SOURCE_DIR/examples/demo.fmp"
e2e_require_file "$demo"
cp "$demo" "$E2E_DIR/work.fmp"
e2e_start_x
e2e_start_zorwick work.fmp
win=$(e2e_find_window)
size=$(e2e_window_size "$win")
[ "$size" = "640 480" ] || e2e_fail "window is $size, expected 640 480"

# The map editor's wide panel starts with a white box at (10, 452); the
# preview leaves the panel's place black but for its help line.
pixel_is() { [ "$(e2e_pixel "$E2E_DIR/now.ppm" "$1" "$2")" = "$3" ]; }
screen_is() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  case $1 in
    map) pixel_is 10 452 "255 255 255" ;;
    preview) pixel_is 10 452 "0 0 0" ;;
  esac
}
wait_for_screen() { e2e_wait_until 15 "the $1 screen" screen_is "$1"; }

# Allegro learns where the pointer is from the motion it sees in its window.
point_at() {
  e2e_focus "$win"
  timeout 5 xdotool mousemove --window "$win" $(($1 + 3)) $(($2 + 3)) || e2e_fail "could not move the pointer"
  sleep 0.1
  timeout 5 xdotool mousemove --window "$win" "$1" "$2" || e2e_fail "could not move the pointer"
  sleep 0.2
}

# The default pointer is a white arrow outlined in black, some 10 x 16
# pixels below and right of the mouse position. The sky at the map's top
# left holds neither colour, so both there mean the pointer is drawn.
arrow_pixels_at() {
  pnmcut -left $(($1 - 2)) -top $(($2 - 2)) -width 14 -height 20 "$E2E_DIR/now.ppm" \
    >"$E2E_DIR/crop.ppm" || e2e_fail "could not cut the picture"
  echo "$(e2e_count_colour "$E2E_DIR/crop.ppm" 255 255 255) $(e2e_count_colour "$E2E_DIR/crop.ppm" 0 0 0)"
}
pointer_drawn_at() {
  local counts white black
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  counts=$(arrow_pixels_at "$1" "$2")
  white=${counts% *}
  black=${counts#* }
  [ "$white" -ge 30 ] && [ "$black" -ge 20 ]
}
nothing_drawn_at() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  [ "$(arrow_pixels_at "$1" "$2")" = "0 0" ]
}

# Moves the pointer to (x, y) and expects it drawn there, not at the other
# sky place. A motion Allegro has not seen yet is made again.
moved_and_drawn_at() {
  point_at "$1" "$2"
  pointer_drawn_at "$1" "$2"
}
expect_pointer() {
  local what=$1 x=$2 y=$3 other_x=$4 other_y=$5
  e2e_wait_until 10 "the pointer at ($x, $y) $what" moved_and_drawn_at "$x" "$y"
  nothing_drawn_at "$other_x" "$other_y" ||
    e2e_fail "something else than the pointer is drawn at ($other_x, $other_y) $what"
}

wait_for_screen map
expect_pointer "before any preview" 40 40 100 40
expect_pointer "before any preview" 100 40 40 40

# A: the preview plays until ESC; the pointer comes back where the mouse is.
start_preview() {
  e2e_key "$win" a
  wait_for_screen preview
  e2e_zorwick_running || e2e_fail "zorwick ended in the preview"
}

start_preview
e2e_key "$win" Escape
wait_for_screen map
expect_pointer "after a short ESC" 40 40 100 40

start_preview
e2e_focus "$win"
timeout 5 xdotool keydown Escape || e2e_fail "could not press ESC"
sleep 1
timeout 5 xdotool keyup Escape || e2e_fail "could not release ESC"
wait_for_screen map
expect_pointer "after a long ESC" 100 40 40 40

start_preview
point_at 40 40  # moved while the preview plays
e2e_key "$win" Escape
wait_for_screen map
e2e_wait_until 10 "the pointer where it was moved during the preview" pointer_drawn_at 40 40
expect_pointer "after moving during the preview" 100 40 40 40

e2e_quit_map_editor "$win"
e2e_log "ok"
