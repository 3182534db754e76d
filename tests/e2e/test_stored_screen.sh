#!/usr/bin/env bash
# A map whose editor header asks for a screen the editor cannot lay out, or
# one the display may refuse, opens on 320 x 200 instead of ending the
# program; `zorwick-tool check` says so. A size the mode selector offers is
# kept.
. "$(dirname "$0")/lib.sh"

demo="$E2E_SOURCE_DIR/examples/demo.fmp"
tool=${ZORWICK_TOOL:-$E2E_SOURCE_DIR/build/zorwick-tool}
e2e_require_file "$demo"
[ -x "$tool" ] || e2e_fail "no zorwick-tool binary at $tool"

# Writes a 16-bit little-endian number into a file at a byte offset.
put16() {
  local file=$1 at=$2 value=$(($3 & 0xFFFF))
  printf "\\x$(printf %02x $((value & 255)))\\x$(printf %02x $((value >> 8)))" |
    dd of="$file" bs=1 seek="$at" conv=notrunc status=none
}

# The demo map with the stored screen size changed.
map_with_screen() {
  local out=$1 w=$2 h=$3 edhd
  cp "$demo" "$out"
  edhd=$(grep -obUa EDHD "$out" | head -n 1 | cut -d: -f1)
  [ -n "$edhd" ] || e2e_fail "no EDHD chunk in $demo"
  put16 "$out" $((edhd + 8 + 12)) "$w"
  put16 "$out" $((edhd + 8 + 14)) "$h"
}

e2e_start_x
# stored size -> window the editor opens
for case in "0 480 320 200" "4000 3000 320 200" "32767 32767 320 200" "1024 768 1024 768"; do
  set -- $case
  map="$E2E_DIR/screen_$1x$2.fmp"
  map_with_screen "$map" "$1" "$2"

  report=$("$tool" check "$map" 2>&1) || e2e_fail "check refused $map: $report"
  if [ "$3 $4" = "$1 $2" ]; then
    [ "$report" = "$map: sound" ] || e2e_fail "check of a usable screen said: $report"
  else
    case "$report" in
      *"EDHD: screen $1 x $2 with a panel of 32 cannot be laid out"*"the editor opens it on 320 x 200"*) ;;
      *) e2e_fail "check did not say the screen $1 x $2 is replaced: $report" ;;
    esac
  fi

  e2e_start_zorwick "$map"
  win=$(e2e_find_window)
  size=$(e2e_window_size "$win")
  [ "$size" = "$3 $4" ] || e2e_fail "stored $1 x $2: window is $size, expected $3 $4"
  e2e_wait_still "$win"
  e2e_key "$win" Escape
  e2e_wait_for_change "$win" "$E2E_DIR/still_b.ppm"
  e2e_key "$win" o
  e2e_wait_exit 20
  e2e_expect_status 0
  e2e_expect_stdout ""
done
e2e_log "ok"
