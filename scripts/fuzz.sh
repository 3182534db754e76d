#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ (scripts/build.sh fuzz) at once, one
# process each, for MINUTES, each on its corpus (build-fuzz/corpus-NAME, kept
# between runs) and its seeds (fuzz/seeds/NAME), then prints what each did:
# executions, coverage (edges and features), corpus entries and bytes, peak
# resident memory, and
# whether it stopped on a crash, a leak, a timeout or memory (its log and
# the input that did it are under build-fuzz/). Fails when any target did.
#
#   scripts/fuzz.sh MINUTES [TARGET...]     e.g. scripts/fuzz.sh 30
#   ZORWICK_FUZZ_SECONDS   the time in seconds instead (the test command's)
#   ZORWICK_FUZZ_CPUS      processors to pin the targets to, as taskset -c
#                          takes them ("8-11"): one each, in turn
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-}
[ $# -gt 0 ] && shift
seconds=${ZORWICK_FUZZ_SECONDS:-}
if [ -z "$seconds" ]; then
  if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ]; then
    echo "usage: scripts/fuzz.sh MINUTES [TARGET...]" >&2
    exit 2
  fi
  seconds=$((minutes * 60))
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in build-fuzz/fuzz_*; do
    [ -x "$f" ] && [ -f "$f" ] && targets+=("$(basename "$f")")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in build-fuzz/: run scripts/build.sh fuzz first" >&2
  exit 2
fi

# The processors to pin to, one per target in turn.
cpus=()
if [ -n "${ZORWICK_FUZZ_CPUS:-}" ]; then
  IFS=, read -ra ranges <<<"$ZORWICK_FUZZ_CPUS"
  for r in "${ranges[@]}"; do
    if [[ "$r" == *-* ]]; then
      for ((c = ${r%-*}; c <= ${r#*-}; c++)); do cpus+=("$c"); done
    else
      cpus+=("$r")
    fi
  done
fi

# Scratch files of the targets in memory where there is a tmpfs for them.
scratch=$(mktemp -d "${ZORWICK_FUZZ_TMP:-$([ -d /dev/shm ] && echo /dev/shm || echo /tmp)}/zorwick-fuzz-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

i=0
for name in "${targets[@]}"; do
  corpus="build-fuzz/corpus-$name"
  artifacts="build-fuzz/artifacts-$name/"
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"*
  seeds="fuzz/seeds/${name#fuzz_}"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  pin=()
  if [ ${#cpus[@]} -gt 0 ]; then pin=(taskset -c "${cpus[$((i % ${#cpus[@]}))]}"); fi
  TMPDIR="$scratch" "${pin[@]}" "build-fuzz/$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" "${args[@]}" \
    >"build-fuzz/fuzz-$name.log" 2>&1 &
  pids+=($!)
  i=$((i + 1))
done

failed=0
total=0
printf '%-22s %12s %8s %8s %8s %10s %8s  %s\n' target executions edges features corpus bytes "peak MB" \
  result
for k in "${!targets[@]}"; do
  name=${targets[$k]}
  log="build-fuzz/fuzz-$name.log"
  status=0
  wait "${pids[$k]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | grep -E ' cov: ' | tail -n 1 || true)
  edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  entries=$(find "build-fuzz/corpus-$name" -type f | wc -l)
  bytes=$(find "build-fuzz/corpus-$name" -type f -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }')
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
  result=ok
  if [ "$status" -ne 0 ]; then
    failed=1
    result="FAILED ($(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z-]+|ERROR: libFuzzer: [a-z -]+|SUMMARY: [A-Za-z]+: [a-z-]+' "$log" || echo "status $status")); see $log"
  fi
  total=$((total + ${runs:-0}))
  printf '%-22s %12s %8s %8s %8s %10s %8s  %s\n' "$name" "${runs:-?}" "${edges:-?}" \
    "${features:-?}" "$entries" "$bytes" "${rss:-?}" "$result"
done
pids=()
echo "executions in all: $total"
exit "$failed"
