#!/usr/bin/env bash
# Sets up, checks that every folder of src/ includes only the folders its
# layer uses (src/layers.cmake), builds and runs every test: the unit and
# screen tests, the same under AddressSanitizer and UBSan, a short fuzz run
# of the map reader, and the end-to-end tests of the real program under a
# virtual X display. ZORWICK_JOBS caps the parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
jobs=${ZORWICK_JOBS:-$(nproc 2>/dev/null || echo 2)}
fuzz_seconds=${ZORWICK_FUZZ_SECONDS:-60}

scripts/setup.sh

echo "== folders of src/ keep their layers"
cmake -P scripts/check_layers.cmake

echo "== build"
scripts/build.sh plain
echo "== unit and screen tests"
ctest --test-dir build -L unit -j "$jobs" --output-on-failure

echo "== unit and screen tests under ASan + UBSan"
scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure

echo "== fuzzing (${fuzz_seconds}s per target)"
scripts/build.sh fuzz
for f in build-fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  "$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "${args[@]}" 2>&1 | tail -n 3
done

echo "== end-to-end tests"
ctest --test-dir build -L e2e --output-on-failure

echo "== all tests passed"
