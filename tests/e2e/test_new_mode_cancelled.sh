#!/usr/bin/env bash
# Started without a file, the real program opens a 640 x 480 window whose
# mode selector offers 320 x 200. NEW, then Cancel in the selector: the map
# parameter dialog stands in the middle of the window, and the new project's
# editor fills all of it, the wide panel along the bottom, until ESC and OK
# end the program with status 0.
#
# With ZORWICK_SCREENS_DIR set, the editor is saved there as
# new_mode_cancelled.png.
. "$(dirname "$0")/lib.sh"

# Allegro drops the first motion into its window, so the pointer arrives in
# two moves: the second is the one it sees.
held_click() {
  local win=$1 x=$2 y=$3
  e2e_focus "$win"
  timeout 5 xdotool mousemove --window "$win" $((x + 2)) $((y + 2)) || e2e_fail "could not move the pointer"
  sleep 0.1
  e2e_held_click "$win" "$x" "$y"
}

pointer_aside() {
  timeout 5 xdotool mousemove --window "$1" 639 1 || e2e_fail "could not move the pointer"
}

e2e_start_x
e2e_start_zorwick
win=$(e2e_find_window)
size=$(e2e_window_size "$win")
[ "$size" = "640 480" ] || e2e_fail "the first window is $size, expected 640 480"

e2e_wait_for_colour "$win" $((640 * 480 * 9 / 10)) 255 255 255 20
e2e_snapshot "$win" "$E2E_DIR/question.ppm"
e2e_key "$win" n

# The selector, 640 x 480 layout: Cancel under OK on the right.
e2e_wait_for_change "$win" "$E2E_DIR/question.ppm" 20
e2e_wait_still "$win" 10
cp "$E2E_DIR/still_b.ppm" "$E2E_DIR/selector.ppm"
held_click "$win" 408 295
pointer_aside "$win"

# The dialog's 320 x 200 frame in the middle of the window, not at its corner.
e2e_wait_for_change "$win" "$E2E_DIR/selector.ppm" 20
e2e_wait_still "$win" 10
e2e_zorwick_running || e2e_fail "zorwick ended when the selector was cancelled"
[ "$(e2e_window_size "$win")" = "640 480" ] || e2e_fail "the window changed its size"
dialog="$E2E_DIR/still_b.ppm"
[ "$(e2e_pixel "$dialog" 160 140)" = "0 0 0" ] || e2e_fail "no frame corner at (160, 140)"
[ "$(e2e_pixel "$dialog" 170 150)" = "255 255 255" ] || e2e_fail "the frame is not white inside"
[ "$(e2e_pixel "$dialog" 478 338)" = "0 0 0" ] || e2e_fail "no frame corner at (478, 338)"
cp "$dialog" "$E2E_DIR/dialog.ppm"
e2e_key "$win" o

# The new map is colour 0 everywhere above the panel, the panel's white
# boxes along the window's bottom edge.
editor_fills_window() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  local p
  for p in "10 452" "1 478" "630 478"; do
    [ "$(e2e_pixel "$E2E_DIR/now.ppm" $p)" = "255 255 255" ] || return 1
  done
  for p in "10 188" "1 199" "320 240" "630 440"; do
    [ "$(e2e_pixel "$E2E_DIR/now.ppm" $p)" = "0 0 0" ] || return 1
  done
}
e2e_wait_until 20 "the editor to fill the 640 x 480 window" editor_fills_window
e2e_keep_picture "$E2E_DIR/now.ppm" new_mode_cancelled

e2e_snapshot "$win" "$E2E_DIR/editor.ppm"
e2e_key "$win" Escape
e2e_wait_for_change "$win" "$E2E_DIR/editor.ppm" 20
e2e_zorwick_running || e2e_fail "zorwick ended on ESC without waiting for the answer"
e2e_key "$win" o
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stdout ""
e2e_log "ok"
