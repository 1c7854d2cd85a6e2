#!/usr/bin/env bash
# The wall time of the Linux work with glibc's rand() and with the project's copy of glibc's
# generator, paired: the whole shipped workload (pendrox-trace on data/benchmarkinput.ttp) with
# pendrox-trace and with pendrox-trace-portable, RUNS times each, alternating, after one warm-up
# run of each. Prints each run's seconds (the total of the elapsed line: the workload, without the
# process's start), the medians and their ratio, the copy's over glibc's. The copy's cost is
# meant to be glibc's: the ratio must lie from 0.97 to 1.03 (docs/workload.md), else the script
# ends with status 1. Every run must print tests/golden/benchmarkinput.trace.
#
# Prerequisites: a Release build of pendrox-trace and pendrox-trace-portable (make bench-portable
# builds them). Settings, from the environment: BUILD_DIR (default build), RUNS (3), CPU (a
# processor number: each run is pinned to it with taskset, which lowers the noise; default none).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
CPU=${CPU:-}
INSTANCE=data/benchmarkinput.ttp
GOLDEN=tests/golden/benchmarkinput.trace
GLIBC=$BUILD_DIR/pendrox-trace
PORTABLE=$BUILD_DIR/pendrox-trace-portable
LOWEST_RATIO=0.97
HIGHEST_RATIO=1.03

fail() {
  echo "bench-portable: $*" >&2
  exit 1
}

[[ -x $GLIBC && -x $PORTABLE ]] || fail "no $GLIBC or $PORTABLE; build first (make bench-portable)"
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || fail "RUNS is '$RUNS', not a whole number from 1"
pin=() pinning="not pinned"
if [[ -n $CPU ]]; then
  command -v taskset >/dev/null || fail "CPU is set, but taskset is missing (Debian: util-linux)"
  pin=(taskset -c "$CPU") pinning="pinned to processor $CPU"
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)
echo "pendrox bench-portable: $INSTANCE, $RUNS runs of each program after one warm-up, alternating;" \
  "build $BUILD_DIR (${build_type:-unknown build type}); $pinning; machine: $(nproc) processors," \
  "load average $(cut -d ' ' -f 1-3 /proc/loadavg 2>/dev/null || echo unknown)"
[[ $build_type == Release ]] || echo "bench-portable: warning: not a Release build"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# Runs program $1 once; prints the total seconds of its elapsed line.
seconds_of() {
  "${pin[@]}" "$1" "$INSTANCE" </dev/null >"$out" || fail "$1 $INSTANCE failed"
  grep -v '^elapsed ' "$out" | cmp -s - "$GOLDEN" || fail "$1 did not print $GOLDEN"
  sed -n 's/^elapsed .* total=\([0-9.]*\)$/\1/p' "$out"
}

median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

seconds_of "$GLIBC" >/dev/null
seconds_of "$PORTABLE" >/dev/null
glibc_times=() portable_times=()
for ((run = 1; run <= RUNS; run++)); do
  glibc_times+=("$(seconds_of "$GLIBC")")
  portable_times+=("$(seconds_of "$PORTABLE")")
  echo "run $run: glibc's rand() ${glibc_times[-1]} s, the copy ${portable_times[-1]} s"
done
glibc_median=$(median <<<"${glibc_times[*]}")
portable_median=$(median <<<"${portable_times[*]}")
ratio=$(awk -v p="$portable_median" -v g="$glibc_median" 'BEGIN { printf "%.3f", p / g }')
echo "median: glibc's rand() $glibc_median s, the copy $portable_median s; ratio $ratio" \
  "(the copy's over glibc's; the target is $LOWEST_RATIO to $HIGHEST_RATIO)"
awk -v r="$ratio" -v low="$LOWEST_RATIO" -v high="$HIGHEST_RATIO" 'BEGIN { exit !(r >= low && r <= high) }' ||
  fail "the ratio $ratio lies outside $LOWEST_RATIO to $HIGHEST_RATIO"
