#!/usr/bin/env bash
# Sets up, builds and runs the editor. With no argument it opens the example map.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" plain
if [ $# -eq 0 ]; then
  exec "$here/build/zorwick" "$here/examples/demo.fmp"
fi
exec "$here/build/zorwick" "$@"
