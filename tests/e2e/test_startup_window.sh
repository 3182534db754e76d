#!/usr/bin/env bash
# The real program opens the example map in a window of the map's screen
# size, asks before quitting on ESC, and ends quietly with status 0 on OK.
. "$(dirname "$0")/lib.sh"

demo="$E2E_SOURCE_DIR/examples/demo.fmp"
e2e_require_file "$demo"
e2e_start_x
e2e_start_zorwick "$demo"
win=$(e2e_find_window)

size=$(e2e_window_size "$win")
[ "$size" = "640 480" ] || e2e_fail "window is $size, expected 640 480"

# ESC brings up the quit question, a white box of some 300 x 60 pixels.
e2e_snapshot "$win" "$E2E_DIR/before.ppm"
white_before=$(e2e_count_colour "$E2E_DIR/before.ppm" 255 255 255)
e2e_key "$win" Escape
e2e_wait_for_change "$win" "$E2E_DIR/before.ppm"
e2e_wait_for_colour "$win" $((white_before + 8000)) 255 255 255
e2e_zorwick_running || e2e_fail "zorwick ended on ESC without waiting for the answer"

e2e_key "$win" o
e2e_wait_exit 20
e2e_expect_status 0
e2e_expect_stdout ""
[ -z "$(e2e_stderr)" ] || e2e_fail "unexpected output on stderr: $(e2e_stderr)"
e2e_log "ok"
