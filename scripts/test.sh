#!/usr/bin/env bash
# Sets up, checks that every folder of src/ includes only the folders its
# layer uses (src/layers.cmake), builds and runs every test: the unit and
# screen tests, the same under AddressSanitizer and UBSan, a short run of
# every fuzz target (the map reader and checks, the Tiled reader, the picture
# import), side by side, and the end-to-end tests of the real program under a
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

echo "== fuzzing (${fuzz_seconds}s, every target at once)"
scripts/build.sh fuzz
ZORWICK_FUZZ_SECONDS="$fuzz_seconds" scripts/fuzz.sh

echo "== end-to-end tests"
ctest --test-dir build -L e2e --output-on-failure

echo "== all tests passed"
