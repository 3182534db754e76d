#!/usr/bin/env bash
# zorwick-tool to-json and to-tmx of a large layer write its cells as they
# read them: the peak memory of either stays within that of `check` (which
# holds the whole map) plus twice the layer's cells, and the files are
# valid JSON and XML.
set -euo pipefail
src=${ZORWICK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
tool=${ZORWICK_TOOL:-$src/build/zorwick-tool}
fail() { echo "[test_tool_tiled_memory] FAIL: $*" >&2; exit 1; }
for t in python3 xmllint /usr/bin/time; do
  command -v "$t" >/dev/null || fail "$t is not installed"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zorwick-tiled-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

width=4000 height=4000
layer_kb=$((width * height * 2 / 1024))
# One layer of 16 x 16 blocks at 16 bits, blocks 0..3 in diagonals, written
# as the map file format lays it out.
python3 - "$width" "$height" "$work/big.fmp" <<'PY'
import struct, sys
w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def chunk(name, data): return name + struct.pack('>I', len(data)) + data
head = b''.join([
    chunk(b'MPHD', bytes([0, 5, 1, 0]) + struct.pack('<10h', w, h, 0, 0, 16, 16, 16, 32, 4, 4)),
    chunk(b'EDHD', struct.pack('<hhiihhhhhhhhhh', 0, 0, 0xFFFF, 0, 640, 480, 0, 0, 0, -1, 0, 32, 0, 0)),
    chunk(b'CMAP', bytes(768)),
    chunk(b'BKDT', b''.join(struct.pack('<4i2I2H4B', g * 512, 0, 0, 0, g, 0, 0, 0, 0, 0, 0, 0)
                            for g in range(4))),
    chunk(b'BGFX', b''.join(bytes([g * 60, g * 20]) * 256 for g in range(4))),
])
rows = [struct.pack('<%dh' % w, *[((x + y) % 4) * 32 for x in range(w)]) for y in range(4)]
with open(out, 'wb') as f:
    f.write(b'FORM' + struct.pack('>I', 4 + len(head) + 8 + w * h * 2) + b'FMAP' + head)
    f.write(b'BODY' + struct.pack('>I', w * h * 2))
    for y in range(h): f.write(rows[y % 4])
PY

peak_kb() {  # peak resident memory of a zorwick-tool run, in kilobytes
  /usr/bin/time -f %M -o "$work/time" "$tool" "$@" >/dev/null || fail "zorwick-tool $*"
  cat "$work/time"
}
map_kb=$(peak_kb check "$work/big.fmp")
limit=$((map_kb + 2 * layer_kb))
for out in big.json big.tmx; do
  sub=to-${out#big.}
  used=$(peak_kb "$sub" "$work/big.fmp" "$work/$out")
  echo "[test_tool_tiled_memory] $sub: ${used} kB at peak; the loaded map ${map_kb} kB, one layer ${layer_kb} kB"
  [ "$used" -le "$limit" ] || fail "$sub took ${used} kB, more than $limit kB"
done

python3 - "$work/big.json" "$width" "$height" <<'PY' || fail "the JSON"
import json, sys
m = json.load(open(sys.argv[1]))
w, h = int(sys.argv[2]), int(sys.argv[3])
data = m["layers"][0]["data"]
assert len(data) == w * h, len(data)
assert data[:5] == [1, 2, 3, 4, 1] and data[w:w + 2] == [2, 3], data[:5]
PY
xmllint --huge --noout --stream "$work/big.tmx" || fail "the TMX is not well-formed"
echo "[test_tool_tiled_memory] ok"
