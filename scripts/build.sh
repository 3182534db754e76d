#!/usr/bin/env bash
# Configures and builds one flavour of the project into its own folder.
#   scripts/build.sh            -> build/        (RelWithDebInfo)
#   scripts/build.sh asan       -> build-asan/   (AddressSanitizer + UBSan)
#   scripts/build.sh fuzz       -> build-fuzz/   (clang, libFuzzer targets)
# ZORWICK_JOBS caps the parallel jobs (all processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-plain}
jobs=${ZORWICK_JOBS:-$(nproc 2>/dev/null || echo 2)}
case "$flavour" in
  plain) dir=build; extra=() ;;
  # -O1 keeps the sanitizers' reports readable and the build quick.
  asan)  dir=build-asan; extra=(-DZORWICK_SANITIZE=ON -DZORWICK_BENCH=OFF
                                -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g") ;;
  fuzz)  dir=build-fuzz; extra=(-DZORWICK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
