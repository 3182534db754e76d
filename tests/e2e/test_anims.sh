#!/usr/bin/env bash
# The anim screens in the real program: from the map editor, make a new anim
# of three frames in the anim and frame editors and set it to LOOPF, paint it
# on the map, run the preview for a moment, save, and read the saved file
# back: the anim with its type and frames, and the painted anim cells.
#
# With ZORWICK_SCREENS_DIR set, the anim editor, the frame editor and the
# preview are also saved there as anim_editor.png, anim_frames.png and
# anim_preview.png for the user guide.
. "$(dirname "$0")/lib.sh"
e2e_require_tools python3 pnmtopng

demo="$E2E_SOURCE_DIR/examples/demo.fmp"
e2e_require_file "$demo"
cp "$demo" "$E2E_DIR/work.fmp"
e2e_start_x
e2e_start_zorwick work.fmp
win=$(e2e_find_window)
size=$(e2e_window_size "$win")
[ "$size" = "640 480" ] || e2e_fail "window is $size, expected 640 480"
shot="$E2E_DIR/shot.ppm"

# Which screen is up, told by a few pixels (white is paper, black ink or the
# cleared screen): the map editor's wide panel starts with a white box at
# (10, 452), where the anim screens are black; the anim editor's CUT box is
# white at (1, 466) and nothing is drawn at (600, 470), where the frame
# editor has its white Done box.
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

# Runs an input step and waits until the window shows its effect.
changes_after() {
  e2e_snapshot "$win" "$shot"
  "$@"
  e2e_wait_for_change "$win" "$shot" 15
}

# When asked to, saves the window as <name>.png, with the pointer moved off
# the picture and, unless the screen is animating, the drawing settled.
keep_picture() {
  local name=$1 settle=${2:-settle}
  [ -n "${ZORWICK_SCREENS_DIR:-}" ] || return 0
  timeout 5 xdotool mousemove --window "$win" 639 300 || e2e_fail "could not move the pointer"
  if [ "$settle" = settle ]; then
    e2e_wait_still "$win" 10
    e2e_keep_picture "$E2E_DIR/still_b.ppm" "$name"
  else
    e2e_snapshot "$win" "$E2E_DIR/keep.ppm"
    e2e_keep_picture "$E2E_DIR/keep.ppm" "$name"
  fi
}

# Blocks 5, 6 and 7 sit in the first row of the block strip; 16 x 16 blocks.
cell_centre() { echo $(($1 * 16 + 8)); }

wait_for_screen map
e2e_key "$win" 3
wait_for_screen anims
e2e_key "$win" Right Right Right Right Right Right Right Right  # to the last anim
changes_after e2e_key "$win" n                          # a new anim after it
e2e_key "$win" e                                        # its frame editor
wait_for_screen frames
changes_after e2e_held_click "$win" 320 240 3                      # insert mode: the block strip
for block in 5 6 7; do
  e2e_held_click "$win" "$(cell_centre "$block")" 8
done
e2e_held_click "$win" 320 240 3                                    # back, three frames shown
wait_for_screen frames
changes_after e2e_held_click "$win" 36 8                           # the type field: NONE -> LOOPF
keep_picture anim_frames
e2e_key "$win" Escape                                   # back to the anim editor
wait_for_screen anims
keep_picture anim_editor
e2e_key "$win" Escape                                   # back to the map editor
wait_for_screen map

# Paint the new anim along a row of the map.
changes_after e2e_drag "$win" 1 40 104 56 104 72 104 88 104 104 104 120 104

# The preview: its instruction line appears, and the anims move.
changes_after e2e_key "$win" a
sleep 0.5
e2e_snapshot "$win" "$E2E_DIR/preview.ppm"
e2e_wait_for_change "$win" "$E2E_DIR/preview.ppm" 15
keep_picture anim_preview moving
e2e_key "$win" Escape
wait_for_screen map

# SAVE (the wide panel's second box, bottom row), then the file selector's
# OK on the name it offers, the map's own; the old file becomes the backup.
e2e_snapshot "$win" "$E2E_DIR/before_save.ppm"
white_before=$(e2e_count_colour "$E2E_DIR/before_save.ppm" 255 255 255)
e2e_held_click "$win" 100 470
e2e_wait_for_colour "$win" $((white_before + 20000)) 255 255 255 15
e2e_key "$win" Return
e2e_wait_until 15 "the backup of the old map" test -f "$E2E_DIR/work.BAK"
e2e_wait_until 15 "the saved map" e2e_map_complete "$E2E_DIR/work.fmp"
wait_for_screen map
e2e_snapshot "$win" "$E2E_DIR/before_quit.ppm"
e2e_key "$win" Escape
e2e_wait_for_colour "$win" $(($(e2e_count_colour "$E2E_DIR/before_quit.ppm" 255 255 255) + 8000)) \
  255 255 255 15
e2e_key "$win" o
e2e_wait_exit 20
e2e_expect_status 0

python3 - "$E2E_DIR/work.fmp" <<'PY' || e2e_fail "the saved file does not hold the new anim"
import struct, sys

data = open(sys.argv[1], "rb").read()
assert data[:4] == b"FORM" and data[8:12] == b"FMAP", "not a map file"
chunks, at = {}, 12
while at + 8 <= len(data):
    ident, size = data[at:at + 4], struct.unpack(">I", data[at + 4:at + 8])[0]
    chunks[ident] = data[at + 8:at + 8 + size]
    at += 8 + size
andt, body, mphd = chunks[b"ANDT"], chunks[b"BODY"], chunks[b"MPHD"]

# Records downward from the chunk's end until the end marker.
records = []
while andt[len(andt) - 16 * (len(records) + 1)] != 0xFF:
    start = len(andt) - 16 * (len(records) + 1)
    records.append(struct.unpack("<BbbBiii", andt[start:start + 16]))
assert records, "no anims"
n = len(records) - 1  # the new anim is the last one
kind, delay, counter, user, current, first, end = records[n]
entry = lambda pos: struct.unpack("<i", andt[len(andt) + pos:len(andt) + pos + 4])[0]
frames = [entry(p) // 32 for p in range(first, end, 4)]
print("anim", n, "of", len(records), "type", kind, "delay", delay, "frames", frames,
      "reference", entry(first - 4) // 32)
assert kind == 1, "type %d, expected LOOPF" % kind
assert frames == [5, 6, 7], "frames %s" % frames
assert current == first and counter == delay, "not saved in its starting state"

width, height = struct.unpack("<hh", mphd[4:8])
cells = struct.unpack("<%dh" % (width * height), body)
painted = [i for i, v in enumerate(cells) if v == -16 * (n + 1)]
print("cells of the new anim:", [(i % width, i // width) for i in painted])
assert len(painted) >= 4, "only %d painted cells" % len(painted)
rows = {i // width for i in painted}
assert len(rows) == 1, "painted over rows %s" % sorted(rows)
PY
e2e_log "ok"
