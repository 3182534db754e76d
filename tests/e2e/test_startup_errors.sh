#!/usr/bin/env bash
# Command-line errors of the real program: the usage report, and the reports
# for a file that is missing and for one that is not a map.
. "$(dirname "$0")/lib.sh"

e2e_start_x

e2e_run_zorwick a b
e2e_expect_status 255
e2e_expect_stdout $'Zorwick returned error 2\nUsage: Zorwick or Zorwick [mapfile]\n'

missing="$E2E_DIR/no such map.fmp"
e2e_run_zorwick "$missing"
e2e_expect_status 255
e2e_expect_stdout "Can't open mapfile $missing"$'\nZorwick returned error 5\nCan\'t open file, invalid filename?\n'

not_a_map="$E2E_DIR/notes.fmp"
printf 'These are notes, not a map.\n' >"$not_a_map"
e2e_run_zorwick "$not_a_map"
e2e_expect_status 255
e2e_expect_stdout "Can't open mapfile $not_a_map"$'\nZorwick returned error 1\nCouldn\'t load map file (missing, corrupt or not a map file?)\n'
e2e_log "ok"
