#!/usr/bin/env bash
# One press acts once, beyond the map editor's own dialogs: ESC that closes
# the SCREEN mode selector, the "Make layer" offer or the export dialog's file
# selector is not seen again by the map editor (which would ask "Sure you
# want to quit?"); ESC in the block editor's IMPORT file selector leaves the
# user in the block editor; and letters and ESC typed in the anim editor, the
# frame editor and the animation preview do not act on the next export
# dialog, which stays open. Each with a short press and a long one.
. "$(dirname "$0")/lib.sh"

demo="$E2E_SOURCE_DIR/examples/demo.fmp"
e2e_require_file "$demo"
cp "$demo" "$E2E_DIR/work.fmp"
work_sum=$(sha256sum <"$E2E_DIR/work.fmp")

e2e_start_x
e2e_start_zorwick work.fmp
win=$(e2e_find_window)
e2e_wait_for_colour "$win" 5000 255 255 255

# Which screen is up, told by a few pixels: the map editor's wide panel
# starts with a white box at (10, 452), where the anim screens are black; the
# anim editor's CUT box is white at (1, 466) where the frame editor has its
# white Done box at (600, 470).
pixel_is() { [ "$(e2e_pixel "$E2E_DIR/now.ppm" "$1" "$2")" = "$3" ]; }
screen_is() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  case $1 in
    map) pixel_is 10 452 "255 255 255" ;;
    anims) pixel_is 1 466 "255 255 255" && pixel_is 600 470 "0 0 0" && pixel_is 10 452 "0 0 0" ;;
    frames) pixel_is 600 470 "255 255 255" && pixel_is 10 452 "0 0 0" ;;
  esac
}
wait_for_screen() { e2e_wait_until 15 "the $1 screen" screen_is "$1"; }

held_click_here() {
  timeout 5 xdotool mousedown 1 || e2e_fail "could not press the button"
  sleep 0.15
  timeout 5 xdotool mouseup 1 || e2e_fail "could not release the button"
}
hold_escape() {
  e2e_focus "$win"
  timeout 5 xdotool keydown Escape || e2e_fail "could not press ESC"
  sleep "$1"
  timeout 5 xdotool keyup Escape || e2e_fail "could not release ESC"
}
# The settled picture now, kept as $1.
keep_still() {
  e2e_wait_still "$win"
  cp "$E2E_DIR/still_b.ppm" "$1"
}
shows() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  cmp -s "$1" "$E2E_DIR/now.ppm"
}
# Waits until the window shows the picture $1 again, and still shows it a
# moment later (a quit question, or a dialog acting on a stale key, would
# change it), with the program running.
back_to() {
  local picture=$1 what=$2
  e2e_wait_until 10 "$what" shows "$picture"
  sleep 0.5
  shows "$picture" || e2e_fail "the picture changed again after $what"
  e2e_zorwick_running || e2e_fail "zorwick ended after $what"
}
# Runs the step "$@" and waits until the window changes.
changes_after() {
  e2e_snapshot "$win" "$E2E_DIR/before.ppm"
  "$@"
  e2e_wait_for_change "$win" "$E2E_DIR/before.ppm" 15
}

# Opens something from the map editor, with the pointer at (x, y), by the
# step `open`; closes it with ESC held `hold` seconds; the editor must show
# its own picture again and nothing more.
escape_closes() {
  local what=$1 x=$2 y=$3 hold=$4 open=$5
  e2e_log "$what, ESC held ${hold}s"
  e2e_focus "$win"
  e2e_point_at "$win" "$x" "$y"
  keep_still "$E2E_DIR/editor.ppm"
  changes_after "$open"
  e2e_wait_still "$win"
  hold_escape "$hold"
  back_to "$E2E_DIR/editor.ppm" "the editor's own picture after $what (no quit question)"
}

# SCREEN shows a warning first; its OK opens the mode selector.
open_mode_selector() {
  held_click_here
  e2e_wait_for_change "$win" "$E2E_DIR/before.ppm" 15
  e2e_wait_still "$win"
  cp "$E2E_DIR/still_b.ppm" "$E2E_DIR/warning.ppm"
  e2e_key "$win" o
  e2e_wait_for_change "$win" "$E2E_DIR/warning.ppm" 15
}
# Layer up from the top existing layer offers "Make layer #2?".
open_make_layer() { e2e_key "$win" 0; }
# The export dialog's Export button (shortcut e) opens its file selector.
open_export_selector() {
  held_click_here
  e2e_wait_for_change "$win" "$E2E_DIR/before.ppm" 15
  e2e_wait_still "$win"
  cp "$E2E_DIR/still_b.ppm" "$E2E_DIR/dialog.ppm"
  e2e_key "$win" e
  e2e_wait_for_change "$win" "$E2E_DIR/dialog.ppm" 15
}

# The export dialog as it opens on a clean start, to compare with later.
# The pointer is moved twice: a move made while the map is still coming up
# may not be seen.
# The demo map has layers 0 and 1: the editor goes to layer 1, the top one,
# before everything, so that layer up there offers to make layer 2.
e2e_focus "$win"
wait_for_screen map
e2e_point_at "$win" 300 200
changes_after e2e_key "$win" 0
e2e_point_at "$win" 330 472
keep_still "$E2E_DIR/editor.ppm"
changes_after held_click_here
keep_still "$E2E_DIR/export_dialog.ppm"
hold_escape 0.03
back_to "$E2E_DIR/editor.ppm" "the editor after the first export dialog"

for hold in 0.03 0.6; do
  escape_closes "the SCREEN mode selector" 330 458 "$hold" open_mode_selector
  escape_closes "the Make layer offer" 300 200 "$hold" open_make_layer
  escape_closes "the export file selector" 330 472 "$hold" open_export_selector

  e2e_log "the block editor's IMPORT file selector, ESC held ${hold}s"
  e2e_point_at "$win" 300 200
  keep_still "$E2E_DIR/editor.ppm"
  changes_after e2e_key "$win" 2
  keep_still "$E2E_DIR/blocks.ppm"
  changes_after e2e_key "$win" i
  e2e_wait_still "$win"
  hold_escape "$hold"
  back_to "$E2E_DIR/blocks.ppm" "the block editor after its import selector"
  e2e_key "$win" Escape
  back_to "$E2E_DIR/editor.ppm" "the editor after the block editor"

  e2e_log "letters and ESC in the anim screens, ESC held ${hold}s, then EXPORT"
  e2e_point_at "$win" 330 472
  keep_still "$E2E_DIR/editor.ppm"
  e2e_key "$win" 3
  wait_for_screen anims
  e2e_key "$win" c e
  wait_for_screen frames
  e2e_key "$win" c e x
  hold_escape "$hold"
  wait_for_screen anims
  hold_escape "$hold"
  back_to "$E2E_DIR/editor.ppm" "the editor after the anim screens"
  changes_after e2e_key "$win" a
  e2e_key "$win" c e
  hold_escape "$hold"
  back_to "$E2E_DIR/editor.ppm" "the editor after the preview"
  changes_after held_click_here
  back_to "$E2E_DIR/export_dialog.ppm" "the export dialog, open and untouched"
  hold_escape 0.03
  back_to "$E2E_DIR/editor.ppm" "the editor after the export dialog"
done

e2e_leave_map_editor "$win"
[ "$(sha256sum <"$E2E_DIR/work.fmp")" = "$work_sum" ] || e2e_fail "the map changed"
[ ! -e "$E2E_DIR/work.BAK" ] || e2e_fail "something was saved"
