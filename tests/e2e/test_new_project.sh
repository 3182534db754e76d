#!/usr/bin/env bash
# Started without a file, the real program asks NEW or LOAD; NEW opens the
# mode selector, where 800 x 600 at 16 bits is picked with the mouse; the
# map parameter dialog is accepted with its presets (key o), and the editor
# then runs on the new project until ESC and o end it with status 0.
#
# With ZORWICK_SCREENS_DIR set, the question, the selector and the dialog are
# also saved there as PNG pictures for the user guide.
. "$(dirname "$0")/lib.sh"
e2e_require_tools pnmtopng

# Allegro drops the first motion into its window, so the pointer arrives in
# two moves: the second is the one it sees.
held_click() {
  local win=$1 x=$2 y=$3
  e2e_focus "$win"
  timeout 5 xdotool mousemove --window "$win" $((x + 2)) $((y + 2)) || e2e_fail "could not move the pointer"
  sleep 0.1
  e2e_held_click "$win" "$x" "$y"
}

# Moves the pointer to a window's corner, out of the pictures.
pointer_aside() {
  timeout 5 xdotool mousemove --window "$1" 1 1 || e2e_fail "could not move the pointer"
}

e2e_start_x
e2e_start_zorwick
win=$(e2e_find_window)
size=$(e2e_window_size "$win")
[ "$size" = "640 480" ] || e2e_fail "the first window is $size, expected 640 480"

# The question stands on a screen cleared to white.
e2e_wait_for_colour "$win" $((640 * 480 * 9 / 10)) 255 255 255 20
e2e_snapshot "$win" "$E2E_DIR/question.ppm"
e2e_keep_picture "$E2E_DIR/question.ppm" new_project_question 180 196 280 88
e2e_key "$win" n

# The selector, 640 x 480 layout: the resolution list's rows start at
# (395, 193) and the depth list's at (260, 271), 8 pixels apart.
e2e_wait_for_change "$win" "$E2E_DIR/question.ppm" 20
e2e_snapshot "$win" "$E2E_DIR/selector.ppm"
held_click "$win" 395 225  # 800x600
held_click "$win" 260 287  # 16 bpp
pointer_aside "$win"
e2e_wait_still "$win" 10
e2e_snapshot "$win" "$E2E_DIR/selector_picked.ppm"
if cmp -s "$E2E_DIR/selector.ppm" "$E2E_DIR/selector_picked.ppm"; then
  e2e_fail "the selector showed no change after the picks"
fi
e2e_keep_picture "$E2E_DIR/selector_picked.ppm" new_project_mode 160 156 320 168
held_click "$win" 408 272  # OK

# The new mode is a window of 800 x 600, with the dialog's 320 x 200 frame
# in its middle.
deadline=$((SECONDS + 20))
until [ "$(e2e_window_size "$(e2e_window_id || true)" 2>/dev/null)" = "800 600" ]; do
  e2e_zorwick_running || e2e_fail "zorwick ended instead of setting the mode"
  [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no 800 x 600 window within 20s"
  sleep 0.1
done
win=$(e2e_find_window)
e2e_wait_for_colour "$win" 45000 255 255 255 20
pointer_aside "$win"
e2e_wait_still "$win" 10
e2e_snapshot "$win" "$E2E_DIR/dialog.ppm"
[ "$(e2e_pixel "$E2E_DIR/dialog.ppm" 240 200)" = "0 0 0" ] ||
  e2e_fail "no frame corner at (240, 200)"
[ "$(e2e_pixel "$E2E_DIR/dialog.ppm" 250 210)" = "255 255 255" ] ||
  e2e_fail "the frame is not white inside"
e2e_keep_picture "$E2E_DIR/dialog.ppm" new_project 240 200 320 200
e2e_key "$win" o

# The editor runs on the new project: the dialog goes, and ESC asks first.
e2e_wait_for_change "$win" "$E2E_DIR/dialog.ppm" 20
e2e_zorwick_running || e2e_fail "zorwick ended instead of opening the editor"
e2e_wait_still "$win" 20
e2e_snapshot "$win" "$E2E_DIR/editor.ppm"
white_before=$(e2e_count_colour "$E2E_DIR/editor.ppm" 255 255 255)
e2e_key "$win" Escape
e2e_wait_for_colour "$win" $((white_before + 8000)) 255 255 255 20
e2e_zorwick_running || e2e_fail "zorwick ended on ESC without waiting for the answer"
e2e_key "$win" o

e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stdout ""
# Listing the drivers in the selector makes Xlib note the X extensions the
# virtual display lacks; anything else on stderr is a fault.
others=$(e2e_stderr | grep -v '^Xlib:  extension ".*" missing on display' || true)
[ -z "$others" ] || e2e_fail "unexpected output on stderr: $others"
e2e_log "ok"
