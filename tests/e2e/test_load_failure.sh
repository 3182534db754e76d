#!/usr/bin/env bash
# LOAD in the real map editor of a file that is not a map, then (from the
# new-or-load question that follows) of a map the reader refuses as too new:
# each time an alert tells why and the new-or-load question comes back, the
# program still running. A good map then loads from the question, the editor
# edits it, and ESC and OK end the program with status 0 and nothing
# reported: the failures were told, not left for the report.
#
# With ZORWICK_SCREENS_DIR set, the first alert is saved there as
# load_failure.png.
. "$(dirname "$0")/lib.sh"

map_cells=${ZORWICK_BINARY_DIR:-$E2E_SOURCE_DIR/build}/map_cells
[ -x "$map_cells" ] || e2e_fail "no map_cells tool at $map_cells (build it first)"

# A 40 x 30 map of 16 x 16 blocks for 640 x 480, opened first and loaded
# last; notes.fmp is text; too_new.fmp is the same map with the format
# version in its MPHD chunk raised past what the reader knows.
"$map_cells" make "$E2E_DIR/opened.fmp" || e2e_fail "could not make the test map"
printf 'These are notes, not a map.\n' >"$E2E_DIR/notes.fmp"
cp "$E2E_DIR/opened.fmp" "$E2E_DIR/too_new.fmp"
mphd=$(grep -obUa MPHD "$E2E_DIR/too_new.fmp" | head -n 1 | cut -d: -f1)
[ -n "$mphd" ] || e2e_fail "no MPHD chunk in the test map"
printf '\001' | dd of="$E2E_DIR/too_new.fmp" bs=1 seek=$((mphd + 8)) conv=notrunc status=none ||
  e2e_fail "could not raise the format version"
"$map_cells" dump "$E2E_DIR/too_new.fmp" >/dev/null 2>&1 &&
  e2e_fail "the reader still opens too_new.fmp"

e2e_start_x
e2e_start_zorwick opened.fmp
win=$(e2e_find_window)
size=$(e2e_window_size "$win")
[ "$size" = "640 480" ] || e2e_fail "window is $size, expected 640 480"
e2e_wait_for_colour "$win" 5000 255 255 255


# The new-or-load question stands on a screen cleared to white.
white_screen() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  [ "$(e2e_count_colour "$E2E_DIR/now.ppm" 255 255 255)" -ge $((640 * 480 * 9 / 10)) ]
}

# Types a path into the open file selector and takes it.
pick_file() {
  timeout 20 xdotool key --delay 2 --repeat 255 BackSpace || e2e_fail "could not clear the name"
  timeout 10 xdotool type --delay 40 "$1" || e2e_fail "could not type $1"
  e2e_snapshot "$win" "$E2E_DIR/selector.ppm"
  e2e_key "$win" Return
}

# The question as first shown, once it has been seen.
question="$E2E_DIR/question.ppm"
same_as() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  cmp -s "$1" "$E2E_DIR/now.ppm"
}

# After a file that does not load: an alert (not the selector, not the
# question), the program running; its OK brings back the question.
expect_alert_then_question() {
  local what=$1 picture=${2:-}
  e2e_wait_for_change "$win" "$E2E_DIR/selector.ppm" 15
  e2e_point_at "$win" 639 300
  e2e_wait_still "$win" 10
  e2e_zorwick_running || e2e_fail "zorwick ended on $what"
  if white_screen; then
    [ -f "$question" ] || e2e_fail "no alert for $what: the question came at once"
    if cmp -s "$E2E_DIR/still_b.ppm" "$question"; then e2e_fail "no alert for $what"; fi
  fi
  if [ -n "$picture" ]; then e2e_keep_picture "$E2E_DIR/still_b.ppm" "$picture"; fi
  e2e_key "$win" o
  if [ -f "$question" ]; then
    e2e_wait_until 15 "the new-or-load question after $what" same_as "$question"
  else
    e2e_wait_until 15 "the new-or-load question after $what" white_screen
    e2e_point_at "$win" 639 300
    e2e_wait_still "$win" 10
    cp "$E2E_DIR/still_b.ppm" "$question"
  fi
  e2e_zorwick_running || e2e_fail "zorwick ended after telling $what"
}

# The editor's picture of the map, the pointer at the right edge.
e2e_focus "$win"
e2e_point_at "$win" 300 200
e2e_point_at "$win" 639 300
e2e_wait_still "$win" 10
cp "$E2E_DIR/still_b.ppm" "$E2E_DIR/at_start.ppm"

# LOAD (top half of the second panel box), OK to losing the open project.
e2e_point_at "$win" 100 456
e2e_snapshot "$win" "$E2E_DIR/editor.ppm"
timeout 5 xdotool mousedown 1 || e2e_fail "could not press LOAD"
sleep 0.15
timeout 5 xdotool mouseup 1 || e2e_fail "could not release LOAD"
e2e_wait_for_change "$win" "$E2E_DIR/editor.ppm"
e2e_snapshot "$win" "$E2E_DIR/erase.ppm"
e2e_key "$win" o
e2e_wait_for_change "$win" "$E2E_DIR/erase.ppm"
pick_file "$E2E_DIR/notes.fmp"
expect_alert_then_question "a file that is not a map" load_failure

# LOAD in the question: the refused map.
e2e_key "$win" l
e2e_wait_for_change "$win" "$question"
pick_file "$E2E_DIR/too_new.fmp"
expect_alert_then_question "a map too new to read"

# LOAD in the question again: the good map opens in the editor.
e2e_key "$win" l
e2e_wait_for_change "$win" "$question"
pick_file "$E2E_DIR/opened.fmp"
map_shown() {
  e2e_snapshot "$win" "$E2E_DIR/now.ppm"
  # The wide panel's first box is white; the map's cells are not.
  [ "$(e2e_pixel "$E2E_DIR/now.ppm" 10 452)" = "255 255 255" ] &&
    [ "$(e2e_pixel "$E2E_DIR/now.ppm" 8 8)" != "255 255 255" ]
}
e2e_wait_until 15 "the loaded map in the editor" map_shown
# The map's mode made a new window, where Allegro learns the pointer's place
# only from motion it sees: the pointer is moved until the editor shows it
# where it was at start.
looks_as_at_start() {
  e2e_focus "$win"
  e2e_point_at "$win" 300 200
  e2e_point_at "$win" 639 300
  same_as "$E2E_DIR/at_start.ppm"
}
e2e_wait_until 15 "the editor to show the loaded map as it did at start" looks_as_at_start

e2e_quit_map_editor "$win"
e2e_log "ok"
