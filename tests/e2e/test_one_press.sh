#!/usr/bin/env bash
# One press acts once: ESC that closes the author dialog, the SAVE or LOAD
# file selector, the SCREEN warning or the export dialog is not seen again by
# the map editor, which
# would then ask "Sure you want to quit?". Each is tried with a short press
# and a long one; afterwards the editor shows exactly its own picture again,
# and a last ESC, answered with o, quits with status 0 and the map untouched.
. "$(dirname "$0")/lib.sh"

map_cells=${ZORWICK_BINARY_DIR:-$E2E_SOURCE_DIR/build}/map_cells
[ -x "$map_cells" ] || e2e_fail "no map_cells tool at $map_cells (build it first)"
"$map_cells" make "$E2E_DIR/opened.fmp" || e2e_fail "could not make the test map"
opened_sum=$(sha256sum <"$E2E_DIR/opened.fmp")

e2e_start_x
e2e_start_zorwick opened.fmp
win=$(e2e_find_window)
# The wide panel's boxes are white: wait for them before acting.
e2e_wait_for_colour "$win" 5000 255 255 255


# Opens something from the editor with the pointer at (x, y) by `open`,
# closes it with ESC held for `hold` seconds, and waits until the editor
# shows the picture it had before; it must still show it a moment later.
escape_closes() {
  local what=$1 x=$2 y=$3 hold=$4 open=$5
  e2e_log "$what, ESC held ${hold}s"
  e2e_focus "$win"
  e2e_point_at "$win" "$x" "$y"
  e2e_wait_still "$win"
  cp "$E2E_DIR/still_b.ppm" "$E2E_DIR/editor.ppm"
  "$open"
  e2e_wait_for_change "$win" "$E2E_DIR/editor.ppm"
  e2e_wait_still "$win"
  e2e_focus "$win"
  timeout 5 xdotool keydown Escape || e2e_fail "could not press ESC"
  sleep "$hold"
  timeout 5 xdotool keyup Escape || e2e_fail "could not release ESC"
  _editor_back() {
    e2e_snapshot "$win" "$E2E_DIR/now.ppm"
    cmp -s "$E2E_DIR/editor.ppm" "$E2E_DIR/now.ppm"
  }
  e2e_wait_until 10 "the editor's own picture after $what (no quit question)" _editor_back
  sleep 0.5
  _editor_back || e2e_fail "after $what the editor changed its picture again"
  e2e_zorwick_running || e2e_fail "zorwick ended after $what"
}

open_author() { e2e_key "$win" i; }
# The editor polls the button: a click is held a moment to be seen.
held_click_here() {
  timeout 5 xdotool mousedown 1 || e2e_fail "could not press the button"
  sleep 0.15
  timeout 5 xdotool mouseup 1 || e2e_fail "could not release the button"
}

# LOAD asks first whether the open project may go; o opens the selector.
open_load() {
  held_click_here
  sleep 0.5
  e2e_key "$win" o
  sleep 0.5
}

for hold in 0.03 0.6; do
  escape_closes "the author dialog" 300 200 "$hold" open_author
  escape_closes "the SAVE file selector" 100 472 "$hold" held_click_here
  escape_closes "the SCREEN warning" 330 458 "$hold" held_click_here
  escape_closes "the LOAD file selector" 100 458 "$hold" open_load
  escape_closes "the export dialog" 330 472 "$hold" held_click_here
done

e2e_leave_map_editor "$win"
[ "$(sha256sum <"$E2E_DIR/opened.fmp")" = "$opened_sum" ] || e2e_fail "the opened map changed"
[ ! -e "$E2E_DIR/opened.BAK" ] || e2e_fail "something was saved"
