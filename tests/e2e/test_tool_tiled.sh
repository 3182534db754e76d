#!/usr/bin/env bash
# zorwick-tool against the real consumer of its Tiled files: Tiled's own
# tmxrasterizer draws our TMX of the example map (foregrounds over
# backgrounds, two layers, four anims) one layer at a time, and each picture
# must equal `zorwick-tool render` of that layer pixel for pixel; Tiled's
# --export-map json of our TMX must hold the same layer data as our JSON.
# No display is needed: Qt draws offscreen.
set -euo pipefail
src=${ZORWICK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
tool=${ZORWICK_TOOL:-$src/build/zorwick-tool}
map=$src/examples/demo.fmp
fail() { echo "[test_tool_tiled] FAIL: $*" >&2; exit 1; }
for t in tmxrasterizer tiled compare python3; do
  command -v "$t" >/dev/null || fail "$t is not installed"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zorwick-tiled.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"

"$tool" to-tmx "$map" "$work/demo.tmx" || fail "to-tmx"
"$tool" to-json "$map" "$work/demo.json" || fail "to-json"
[ -s "$work/demo-tiles.png" ] || fail "no tileset picture"

for layer in 0 1; do
  "$tool" render "$map" "$work/ours$layer.png" --layer "$layer" || fail "render layer $layer"
  timeout 60 tmxrasterizer --show-layer "layer $layer" "$work/demo.tmx" "$work/tiled$layer.png" \
    2>"$work/raster.log" || fail "tmxrasterizer: $(cat "$work/raster.log")"
  # AE: the number of pixels that differ, on stderr; compare exits 1 on a difference.
  differing=$(compare -metric AE "$work/ours$layer.png" "$work/tiled$layer.png" null: 2>&1 || true)
  [ "$differing" = 0 ] || fail "layer $layer: $differing pixels differ from tmxrasterizer's"
done

timeout 60 tiled --export-map json "$work/demo.tmx" "$work/tiled.json" 2>"$work/tiled.log" ||
  fail "tiled --export-map: $(cat "$work/tiled.log")"
python3 - "$work/demo.json" "$work/tiled.json" <<'PY' || fail "layer data differ"
import json, sys
ours, theirs = (json.load(open(p)) for p in sys.argv[1:])
assert len(ours["layers"]) == len(theirs["layers"]) == 2, "layer count"
for a, b in zip(ours["layers"], theirs["layers"]):
    assert a["name"] == b["name"], a["name"]
    assert a["data"] == b["data"], a["name"]
# The anims survive the round trip as animated tiles.
animated = [t for t in theirs["tilesets"][0]["tiles"] if "animation" in t]
assert len(animated) == 4, len(animated)
PY
echo "[test_tool_tiled] ok"
