#!/usr/bin/env bash
# SAVE in the real map editor, after a stroke, to places where it cannot
# succeed: a missing folder, a read-only folder, a full disk, a map whose
# backup name is taken by a folder, and a name too long to keep. Each time an
# alert tells why, its OK gives back the editor as it was, the program still
# running, and the map already on disk there is untouched, with no other file
# left beside it. A SAVE to a good place then holds the stroke, and ESC and OK
# end the program with status 0 and nothing reported.
#
# The read-only folder is a read-only bind mount and the full disk a tmpfs
# smaller than two maps when the test runs as root (root writes through
# permission bits), in a mount namespace of the test's own so that nothing
# outlives it; otherwise the folder's write bits are taken away, and the full
# disk, which then cannot be made, is left out (and logged).
if [ "$(id -u)" = 0 ] && [ -z "${ZORWICK_E2E_IN_OWN_MOUNTS:-}" ] &&
  unshare -m --propagation private true 2>/dev/null; then
  export ZORWICK_E2E_IN_OWN_MOUNTS=1
  exec unshare -m --propagation private bash "$0" "$@"
fi
. "$(dirname "$0")/lib.sh"

map_cells=${ZORWICK_BINARY_DIR:-$E2E_SOURCE_DIR/build}/map_cells
[ -x "$map_cells" ] || e2e_fail "no map_cells tool at $map_cells (build it first)"

mounted=()
unmount_then_clean_up() {
  local status=$?
  set +e
  local m
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
  chmod -R u+w "$E2E_DIR" 2>/dev/null
  (exit "$status")
  e2e_cleanup
}
trap unmount_then_clean_up EXIT

# 40 x 30 cells of 16 x 16 on a 640 x 480 screen: block 1 everywhere, a
# rectangle of block 2 over columns 10..14 and rows 8..11, block 3 current.
work=$E2E_DIR/work
mkdir -p "$work"
"$map_cells" make "$work/opened.fmp" || e2e_fail "could not make the test map"
cp "$work/opened.fmp" "$E2E_DIR/pristine.fmp"

# The places a save fails at; each but the missing folder holds a copy of
# the map, which must stay as it is.
as_root=false
[ "$(id -u)" = 0 ] && as_root=true
readonly_dir=$work/readonly
mkdir "$readonly_dir"
cp "$E2E_DIR/pristine.fmp" "$readonly_dir/old.fmp"
if $as_root; then
  mount --bind "$readonly_dir" "$readonly_dir" && mounted+=("$readonly_dir") &&
    mount -o remount,ro,bind "$readonly_dir" || e2e_fail "could not make a read-only bind mount"
else
  chmod a-w "$readonly_dir"
fi
touch "$readonly_dir/probe" 2>/dev/null && e2e_fail "$readonly_dir is still writable"

full_dir=$work/full
if $as_root; then
  mkdir "$full_dir"
  # Two pages: room for the old map (5460 bytes) and not for a new one beside it.
  mount -t tmpfs -o size=8k tmpfs "$full_dir" && mounted=("$full_dir" "${mounted[@]}") ||
    e2e_fail "could not mount a small tmpfs"
  cp "$E2E_DIR/pristine.fmp" "$full_dir/old.fmp" || e2e_fail "the old map does not fit the tmpfs"
else
  e2e_log "not root: no small disk can be mounted, the full-disk case is left out"
fi

mkdir "$work/opened.BAK"

# A folder that exists, under a name longer than a map's file name holds:
# cut to fit, the name would name another place.
long_dir=$work
for part in 1 2 3 4 5 6 7; do long_dir=$long_dir/$(printf "folder${part}_%.0s" 1 2 3 4 5); done
mkdir -p "$long_dir"
[ ${#long_dir} -gt 255 ] || e2e_fail "the long folder's name is only ${#long_dir} characters"

# What the saved map must hold: block 3 (cell 96) along row 3 from column 2
# to 7 (the stroke), the rectangle of block 2 (64), block 1 (32) elsewhere.
expected() {
  echo "40 30"
  awk 'BEGIN {
    for (y = 0; y < 30; ++y) {
      line = ""
      for (x = 0; x < 40; ++x) {
        v = 32
        if (x >= 10 && x <= 14 && y >= 8 && y <= 11) v = 64
        if (y == 3 && x >= 2 && x <= 7) v = 96
        line = line (x ? " " : "") v
      }
      print line
    }
  }'
}
cell_x() { echo $(($1 * 16 + 8)); }

e2e_start_x
(cd "$work" && exec "$ZORWICK" opened.fmp) >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr" &
E2E_ZORWICK_PID=$!
win=$(e2e_find_window)
size=$(e2e_window_size "$win")
[ "$size" = "640 480" ] || e2e_fail "window is $size, expected 640 480"
e2e_wait_for_colour "$win" 5000 255 255 255

e2e_focus "$win"
e2e_point_at "$win" 300 200
e2e_point_at "$win" "$(cell_x 2)" "$(cell_x 3)"

# The stroke: block 3 along row 3, columns 2 to 7.
e2e_snapshot "$win" "$E2E_DIR/before_stroke.ppm"
timeout 5 xdotool mousedown 1 || e2e_fail "could not press the button"
sleep 0.15
for x in 3 4 5 6 7; do e2e_point_at "$win" "$(cell_x "$x")" "$(cell_x 3)"; done
timeout 5 xdotool mouseup 1 || e2e_fail "could not release the button"
e2e_wait_for_change "$win" "$E2E_DIR/before_stroke.ppm"

wait_for_picture() {
  local picture=$1 what=$2
  _same_picture() {
    e2e_snapshot "$win" "$E2E_DIR/now.ppm"
    cmp -s "$picture" "$E2E_DIR/now.ppm"
  }
  e2e_wait_until 15 "$what" _same_picture
}

# SAVE (bottom half of the second panel box), the name typed into the real
# file selector in place of the one offered, Return.
press_save_and_type() {
  local name=$1
  e2e_focus "$win"
  e2e_point_at "$win" 100 472
  e2e_wait_still "$win" 10
  cp "$E2E_DIR/still_b.ppm" "$E2E_DIR/editor.ppm"
  timeout 5 xdotool mousedown 1 || e2e_fail "could not press SAVE"
  sleep 0.15
  timeout 5 xdotool mouseup 1 || e2e_fail "could not release SAVE"
  e2e_wait_for_change "$win" "$E2E_DIR/editor.ppm"
  timeout 20 xdotool key --delay 2 --repeat 300 BackSpace || e2e_fail "could not clear the name"
  timeout 20 xdotool type --delay 8 "$name" || e2e_fail "could not type $name"
  e2e_snapshot "$win" "$E2E_DIR/selector.ppm"
  e2e_key "$win" Return
}

# The files of a folder, one a line, for comparing before and after.
files_in() { (cd "$1" && find . -mindepth 1 | sort); }

# A save that fails: an alert (neither the selector nor the editor), the
# program running; OK brings back the editor's picture as it was before
# SAVE; the folder holds what it held, the map in it byte for byte.
failed_save() {
  local what=$1 name=$2 folder=$3 alert=$4
  local before
  before=$(files_in "$folder")
  press_save_and_type "$name"
  e2e_wait_for_change "$win" "$E2E_DIR/selector.ppm" 15
  e2e_point_at "$win" 639 300
  e2e_wait_still "$win" 10
  e2e_zorwick_running || e2e_fail "zorwick ended on a save to $what"
  cmp -s "$E2E_DIR/still_b.ppm" "$E2E_DIR/selector.ppm" && e2e_fail "the selector stayed for $what"
  e2e_point_at "$win" 100 472
  e2e_snapshot "$win" "$E2E_DIR/alert_at_save.ppm"
  cmp -s "$E2E_DIR/alert_at_save.ppm" "$E2E_DIR/editor.ppm" && e2e_fail "no alert for $what"
  cp "$E2E_DIR/still_b.ppm" "$E2E_DIR/$alert.ppm"
  e2e_key "$win" o
  wait_for_picture "$E2E_DIR/editor.ppm" "the editor as it was after the alert for $what"
  e2e_zorwick_running || e2e_fail "zorwick ended after telling $what"
  [ "$(files_in "$folder")" = "$before" ] ||
    e2e_fail "a save to $what changed $folder: $(files_in "$folder" | tr '\n' ' ')"
  local old
  for old in "$folder"/*.fmp; do
    [ -f "$old" ] || continue
    cmp -s "$old" "$E2E_DIR/pristine.fmp" || e2e_fail "a save to $what changed $old"
  done
  e2e_log "a save to $what was told and changed nothing"
}

failed_save "a missing folder" /nonexistent/x.fmp "$work" alert_missing
failed_save "a read-only folder" "$readonly_dir/old.fmp" "$readonly_dir" alert_readonly
if $as_root; then failed_save "a full disk" "$full_dir/old.fmp" "$full_dir" alert_full; fi
failed_save "a map whose backup name is a folder" "$work/opened.fmp" "$work" alert_backup
failed_save "a name too long to keep" "$long_dir/x.fmp" "$work" alert_long
[ -z "$(ls -A "$long_dir")" ] || e2e_fail "something was written in the long folder"

# The alerts give the reason: the two folders that cannot take a file are
# told alike, and every other failure otherwise.
cmp -s "$E2E_DIR/alert_missing.ppm" "$E2E_DIR/alert_readonly.ppm" ||
  e2e_fail "a missing and a read-only folder are told differently"
others=(alert_backup alert_long)
$as_root && others+=(alert_full)
for a in "${others[@]}"; do
  cmp -s "$E2E_DIR/alert_missing.ppm" "$E2E_DIR/$a.ppm" && e2e_fail "$a tells what a missing folder tells"
done
cmp -s "$E2E_DIR/alert_backup.ppm" "$E2E_DIR/alert_long.ppm" &&
  e2e_fail "a taken backup name and a long name are told alike"

# SAVE to a good place holds the stroke made before the failures.
press_save_and_type "$work/good.fmp"
e2e_wait_until 15 "good.fmp to be written" e2e_map_complete "$work/good.fmp"
wait_for_picture "$E2E_DIR/editor.ppm" "the editor's picture after saving"
"$map_cells" dump "$work/good.fmp" >"$E2E_DIR/good.txt" || e2e_fail "good.fmp does not load"
expected >"$E2E_DIR/expected.txt"
diff "$E2E_DIR/expected.txt" "$E2E_DIR/good.txt" >"$E2E_DIR/diff.txt" ||
  e2e_fail "good.fmp does not hold the stroke: $(head -c 2000 "$E2E_DIR/diff.txt")"
cmp -s "$work/opened.fmp" "$E2E_DIR/pristine.fmp" || e2e_fail "opened.fmp changed"

e2e_quit_map_editor "$win"
e2e_log "ok"
