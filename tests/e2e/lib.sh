# Shared helpers for the end-to-end tests: the real zorwick binary on a
# private virtual X display, driven with xdotool and read back with xwd and
# netpbm. Source it from a test_*.sh script:
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_start_x
#   e2e_start_zorwick "$E2E_SOURCE_DIR/examples/demo.fmp"
#   win=$(e2e_find_window)
#   ...
#
# Nothing here can hang: every wait has a deadline, the whole script has a
# watchdog, and everything started is killed and removed on exit. A check
# that cannot run (a missing tool or file) fails; nothing is skipped.

set -euo pipefail

E2E_SOURCE_DIR=${ZORWICK_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
ZORWICK=${ZORWICK:-$E2E_SOURCE_DIR/build/zorwick}
E2E_TIMEOUT=${E2E_TIMEOUT:-120}  # seconds for the whole script
E2E_NAME=$(basename "$0" .sh)

E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zorwick-e2e.XXXXXX")
E2E_XVFB_PID=
E2E_ZORWICK_PID=
E2E_WATCHDOG_PID=
E2E_STATUS=  # exit status of the last zorwick that ended

e2e_log() { echo "[$E2E_NAME] $*" >&2; }

e2e_fail() {
  e2e_log "FAIL: $*"
  if [ -n "$E2E_ZORWICK_PID" ] || [ -s "$E2E_DIR/stdout" ] || [ -s "$E2E_DIR/stderr" ]; then
    e2e_log "zorwick stdout: $(cat "$E2E_DIR/stdout" 2>/dev/null || true)"
    e2e_log "zorwick stderr: $(cat "$E2E_DIR/stderr" 2>/dev/null || true)"
  fi
  exit 1
}

e2e_cleanup() {
  local status=$?
  trap - EXIT INT TERM
  set +e  # every step of the cleanup runs, whatever the one before gave
  [ -n "$E2E_WATCHDOG_PID" ] && kill "$E2E_WATCHDOG_PID" 2>/dev/null
  if [ -n "$E2E_ZORWICK_PID" ]; then
    kill -KILL "$E2E_ZORWICK_PID" 2>/dev/null
    wait "$E2E_ZORWICK_PID" 2>/dev/null
  fi
  if [ -n "$E2E_XVFB_PID" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    local tries=0
    while kill -0 "$E2E_XVFB_PID" 2>/dev/null && [ "$tries" -lt 30 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    kill -KILL "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
  fi
  if [ "$status" -ne 0 ] && [ -n "${E2E_KEEP:-}" ]; then
    e2e_log "kept $E2E_DIR"
  else
    rm -rf "$E2E_DIR"
  fi
  exit "$status"
}
trap e2e_cleanup EXIT
trap 'e2e_log "interrupted"; exit 1' INT TERM

# The watchdog ends the script (through the traps above) if it overruns. When
# the script ends first it is told to stop, and takes its sleep with it, so
# that nothing is left holding the test's output open.
(
  trap 'kill "$nap" 2>/dev/null; exit 0' TERM
  sleep "$E2E_TIMEOUT" &
  nap=$!
  wait "$nap"
  echo "[$E2E_NAME] FAIL: the whole test took longer than ${E2E_TIMEOUT}s" >&2
  kill -TERM $$
) &
E2E_WATCHDOG_PID=$!

e2e_require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || e2e_fail "needs $tool, which is not installed"
  done
}
e2e_require_tools Xvfb xdotool xwd xwdtopnm xwininfo pnmcut pnmtoplainpnm ppmhist timeout

[ -x "$ZORWICK" ] || e2e_fail "no zorwick binary at $ZORWICK (build it first)"

# Fails unless the file exists.
e2e_require_file() {
  [ -f "$1" ] || e2e_fail "needs $1, which does not exist"
}

# Runs "$@" every 0.1 s until it succeeds; fails with `what` after `seconds`.
e2e_wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "waited ${seconds}s for $what"
    sleep 0.1
  done
}

# Starts a 24-bit virtual display on a free display number and exports
# DISPLAY. Allegro reads its configuration from the test's own folder, which
# asks for the windowed X driver: the program's modes become windows of
# exactly the mode's size, whatever the virtual screen's size.
e2e_start_x() {
  local fd_file="$E2E_DIR/display"
  : >"$fd_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$fd_file" >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  e2e_wait_until 20 "the virtual display to start" test -s "$fd_file"
  export DISPLAY=":$(tr -d '[:space:]' <"$fd_file")"
  e2e_wait_until 20 "the virtual display to accept clients" \
    timeout 5 xdpyinfo -display "$DISPLAY" >/dev/null 2>&1
  printf '[graphics]\ngfx_card = XWIN\n' >"$E2E_DIR/allegro.cfg"
  export ALLEGRO=$E2E_DIR HOME=$E2E_DIR
}

# Starts zorwick in the test's folder (where it writes scrndump.tga) with
# these arguments; its output goes to $E2E_DIR/stdout and stderr.
e2e_start_zorwick() {
  [ -z "$E2E_ZORWICK_PID" ] || e2e_fail "zorwick is already running"
  [ -n "${DISPLAY:-}" ] || e2e_fail "e2e_start_x must come first"
  (cd "$E2E_DIR" && exec "$ZORWICK" "$@") >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr" &
  E2E_ZORWICK_PID=$!
}

e2e_zorwick_running() { [ -n "$E2E_ZORWICK_PID" ] && kill -0 "$E2E_ZORWICK_PID" 2>/dev/null; }

# Waits for zorwick to end and sets E2E_STATUS; fails if it is still running
# after `seconds`.
e2e_wait_exit() {
  local seconds=${1:-20}
  local deadline=$((SECONDS + seconds))
  while e2e_zorwick_running; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "zorwick did not end within ${seconds}s"
    sleep 0.1
  done
  E2E_STATUS=0
  wait "$E2E_ZORWICK_PID" || E2E_STATUS=$?
  E2E_ZORWICK_PID=
}

# Runs zorwick with these arguments to its end (for runs that open no
# screen); E2E_STATUS and the output files hold the result.
e2e_run_zorwick() {
  e2e_start_zorwick "$@"
  e2e_wait_exit 20
}

e2e_stdout() { cat "$E2E_DIR/stdout"; }
e2e_stderr() { cat "$E2E_DIR/stderr"; }

# Fails unless zorwick's standard output is exactly the text given.
e2e_expect_stdout() {
  local expected=$1 actual
  actual=$(cat "$E2E_DIR/stdout"; echo .)
  actual=${actual%.}
  [ "$actual" = "$expected" ] ||
    e2e_fail "standard output was [$actual], expected [$expected]"
}

e2e_expect_status() {
  [ "$E2E_STATUS" = "$1" ] || e2e_fail "exit status was $E2E_STATUS, expected $1"
}

# The mapped window zorwick drew in. Allegro's X driver names the window
# after the program only when the editor starts empty, and sets no pid
# property, so the window is found by Allegro's window class (each test has
# its own display, so there is only ever one).
e2e_window_id() {
  timeout 5 xdotool search --onlyvisible --class '^Allegro$' 2>/dev/null | head -n 1
}

e2e_find_window() {
  local seconds=${1:-20} deadline win
  deadline=$((SECONDS + seconds))
  while :; do
    e2e_zorwick_running || e2e_fail "zorwick ended before showing a window"
    win=$(e2e_window_id || true)
    [ -n "$win" ] && break
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no zorwick window within ${seconds}s"
    sleep 0.1
  done
  echo "$win"
}

# "W H" of a window.
e2e_window_size() {
  timeout 5 xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}'
}

# Without a window manager nothing gives the window the keyboard; give it.
e2e_focus() {
  timeout 5 xdotool windowfocus "$1" || e2e_fail "could not focus window $1"
}

# Sends key names (as xdotool knows them: Escape, o, shift+Right, F1, ...).
e2e_key() {
  local win=$1
  shift
  e2e_focus "$win"
  timeout 10 xdotool key --delay 60 "$@" || e2e_fail "could not send keys $*"
}

# Moves the pointer to (x, y) inside the window and clicks a button
# (1 left, 3 right).
e2e_click() {
  local win=$1 x=$2 y=$3 button=${4:-1}
  e2e_focus "$win"
  timeout 5 xdotool mousemove --window "$win" "$x" "$y" || e2e_fail "could not move the pointer"
  sleep 0.1
  timeout 5 xdotool click "$button" || e2e_fail "could not click"
}

# Holds a button from the first point through the others to the last.
e2e_drag() {
  local win=$1 button=$2
  shift 2
  e2e_focus "$win"
  timeout 5 xdotool mousemove --window "$win" "$1" "$2"
  timeout 5 xdotool mousedown "$button"
  shift 2
  while [ $# -ge 2 ]; do
    sleep 0.05
    timeout 5 xdotool mousemove --window "$win" "$1" "$2"
    shift 2
  done
  sleep 0.05
  timeout 5 xdotool mouseup "$button"
}

# Writes the window's picture as a PPM file.
e2e_snapshot() {
  local win=$1 out=$2
  timeout 10 xwd -silent -id "$win" | xwdtopnm >"$out" 2>/dev/null ||
    e2e_fail "could not read window $win"
}

# "R G B" of one pixel of a PPM file.
e2e_pixel() {
  local ppm=$1 x=$2 y=$3
  # The plain form reads "P3 1 1 255 R G B".
  pnmcut -left "$x" -top "$y" -width 1 -height 1 "$ppm" | pnmtoplainpnm |
    tr -s '[:space:]' ' ' | awk '{print $5, $6, $7}'
}

# How many pixels of a PPM file have the colour R G B.
e2e_count_colour() {
  local ppm=$1 r=$2 g=$3 b=$4
  ppmhist -noheader "$ppm" | awk -v r="$r" -v g="$g" -v b="$b" \
    '$1 == r && $2 == g && $3 == b {n = $5} END {print n + 0}'
}

# Waits until at least `min` pixels of the window have colour R G B: how a
# test knows a dialog or a redraw has appeared before it goes on.
e2e_wait_for_colour() {
  local win=$1 min=$2 r=$3 g=$4 b=$5 seconds=${6:-10}
  local shot="$E2E_DIR/wait.ppm"
  _e2e_has_colour() {
    e2e_snapshot "$win" "$shot"
    [ "$(e2e_count_colour "$shot" "$r" "$g" "$b")" -ge "$min" ]
  }
  e2e_wait_until "$seconds" "$min pixels of colour $r $g $b in the window" _e2e_has_colour
}

# Waits until the window no longer looks like the PPM file `before` (taken
# with e2e_snapshot): how a test knows its input has been acted on.
e2e_wait_for_change() {
  local win=$1 before=$2 seconds=${3:-10}
  local shot="$E2E_DIR/wait.ppm"
  _e2e_changed() {
    e2e_snapshot "$win" "$shot"
    ! cmp -s "$before" "$shot"
  }
  e2e_wait_until "$seconds" "the window to change" _e2e_changed
}

# Quits from the map editor as a user does, Escape then "o" at the question,
# and expects zorwick to end with status 0.
e2e_leave_map_editor() {
  local win=$1
  e2e_snapshot "$win" "$E2E_DIR/before_quit.ppm"
  e2e_key "$win" Escape
  e2e_wait_for_change "$win" "$E2E_DIR/before_quit.ppm"
  e2e_key "$win" o
  e2e_wait_exit 20
  e2e_expect_status 0
}

# The same, and nothing may have been written to stdout.
e2e_quit_map_editor() {
  e2e_leave_map_editor "$1"
  e2e_expect_stdout ""
}

# Moves the pointer to (x, y) in the window and gives the program a moment
# to see it there.
e2e_point_at() {
  timeout 5 xdotool mousemove --window "$1" "$2" "$3" || e2e_fail "could not move the pointer"
  sleep 0.15
}

# Allegro's GUI and screens read the mouse button by polling, so this click
# holds the button long enough for a poll to see it (1 left, 3 right).
e2e_held_click() {
  local win=$1 x=$2 y=$3 button=${4:-1}
  e2e_focus "$win"
  timeout 5 xdotool mousemove --window "$win" "$x" "$y" || e2e_fail "could not move the pointer"
  sleep 0.1
  timeout 5 xdotool mousedown "$button" || e2e_fail "could not press button $button"
  sleep 0.15
  timeout 5 xdotool mouseup "$button" || e2e_fail "could not release button $button"
  sleep 0.1
}

# Waits until two snapshots 0.3 s apart are the same: the drawing is done.
# The settled picture is left in $E2E_DIR/still_b.ppm.
e2e_wait_still() {
  local win=$1 seconds=${2:-10}
  _e2e_still() {
    e2e_snapshot "$win" "$E2E_DIR/still_a.ppm"
    sleep 0.3
    e2e_snapshot "$win" "$E2E_DIR/still_b.ppm"
    cmp -s "$E2E_DIR/still_a.ppm" "$E2E_DIR/still_b.ppm"
  }
  e2e_wait_until "$seconds" "the window to stop changing" _e2e_still
}

# Pictures for the user guide: when ZORWICK_SCREENS_DIR is set, saves a PPM
# file, or its area at left, top of width x height, as <name>.png there.
e2e_keep_picture() {
  local ppm=$1 name=$2
  [ -n "${ZORWICK_SCREENS_DIR:-}" ] || return 0
  if [ $# -ge 6 ]; then
    pnmcut -left "$3" -top "$4" -width "$5" -height "$6" "$ppm" |
      pnmtopng >"$ZORWICK_SCREENS_DIR/$name.png" || e2e_fail "could not save $name.png"
  else
    pnmtopng <"$ppm" >"$ZORWICK_SCREENS_DIR/$name.png" || e2e_fail "could not save $name.png"
  fi
}

# True when a map file has been written out whole: at least its 12-byte
# header, whose big-endian length at offset 4 counts every byte after it.
e2e_map_complete() {
  local file=$1 size b
  size=$(stat -c %s "$file" 2>/dev/null) || return 1
  [ "$size" -ge 12 ] || return 1
  b=($(od -A n -v -t u1 -j 4 -N 4 "$file"))
  [ $(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3])) -eq $((size - 8)) ]
}

# --- reading the saved map file --------------------------------------------

# "OFFSET SIZE" of the data of the first chunk named $2 in map file $1.
fmp_chunk() {
  local file=$1 want=$2 pos=12 len id size
  len=$(stat -c %s "$file")
  while [ $((pos + 8)) -le "$len" ]; do
    id=$(dd if="$file" bs=1 skip="$pos" count=4 status=none)
    size=$(od -An -tu1 -j $((pos + 4)) -N4 "$file" |
      awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
    if [ "$id" = "$want" ]; then
      echo "$((pos + 8)) $size"
      return 0
    fi
    pos=$((pos + 8 + size))
  done
  e2e_fail "no $want chunk in $file"
}
fmp_u16() { od -An -tu2 --endian=little -j "$2" -N2 "$1" | tr -d ' '; }
fmp_i32() { od -An -td4 --endian=little -j "$2" -N4 "$1" | tr -d ' '; }
# Bytes as hex, every line written out (-v: no "*" for repeated lines).
fmp_hex() { od -An -v -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }
