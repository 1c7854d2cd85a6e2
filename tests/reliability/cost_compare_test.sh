#!/usr/bin/env bash
# make cost's comparison on prepared counts (bench/cost.sh --compare BASELINE COUNTS), without
# valgrind: every phase, those of the Microsoft C runtime's rand() and of the copy of glibc's
# generator included, fails when it moves beyond the tolerance (0.01 %) and passes within it.
# cost_compare_test.sh SOURCE_DIR
set -uo pipefail

cost=$(realpath "$1")/bench/cost.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

head_lines='compiler GNU 12.2.0
build-type Release
flags -O2 -DNDEBUG
libc glibc 2.36'
phases=(reading construction generations total pendrox msvcrt-reading msvcrt-construction
  msvcrt-generations msvcrt-total portable-reading portable-construction portable-generations
  portable-total)

# Writes the counts file $1 with every phase at 1,000,000,000 instructions but phase $2 at $3.
write_counts() {
  local file=$1 moved=${2:-} count=${3:-} phase
  {
    echo "$head_lines"
    for phase in "${phases[@]}"; do
      if [[ $phase == "$moved" ]]; then echo "$phase $count"; else echo "$phase 1000000000"; fi
    done
  } > "$file"
}

write_counts "$work/baseline"
sed -i '4a # A comment line, as make cost-update writes one.' "$work/baseline"

# Runs the comparison on counts $1 and expects status $2 and a line matching $3.
expect_comparison() {
  local counts=$1 status=$2 pattern=$3 what=$4 output actual
  output=$(bash "$cost" --compare "$work/baseline" "$counts" 2>&1)
  actual=$?
  ((actual == status)) || fail "$what: status $actual, not $status; output:"$'\n'"$output"
  grep -qE -- "$pattern" <<< "$output" || fail "$what: no line matching '$pattern' in:"$'\n'"$output"
}

write_counts "$work/same"
expect_comparison "$work/same" 0 'every count within 0.01% of the baseline' "the baseline itself"

# One phase at a time beyond the tolerance (+0.02 %), flagged on its generator's row.
for phase in "${phases[@]}"; do
  generator=glibc
  [[ $phase == msvcrt-* ]] && generator=Microsoft
  [[ $phase == portable-* ]] && generator="glibc copy"
  write_counts "$work/up" "$phase" 1000200000
  expect_comparison "$work/up" 1 "\| $generator +\|.* \+0\.020% ! \|" "$phase up by 0.02 %"
done
for phase in generations msvcrt-generations portable-generations; do
  write_counts "$work/down" "$phase" 999800000
  expect_comparison "$work/down" 1 '-0\.020% ! \|' "$phase down by 0.02 %"
done
# Every phase within the tolerance at once (+0.009 %).
sed '5,$s/ 1000000000$/ 1000090000/' "$work/same" > "$work/within"
expect_comparison "$work/within" 0 'every count within' "every phase up by 0.009 %"
grep -c ' 1000090000$' "$work/within" | grep -qx "${#phases[@]}" || fail "the counts within were not all moved"

# A phase of the baseline that the counts lack, or one the baseline lacks, fails.
grep -v '^msvcrt-generations ' "$work/same" > "$work/missing"
expect_comparison "$work/missing" 1 'msvcrt-generations .* gone ! \|' "msvcrt-generations missing"
grep -v '^msvcrt-reading ' "$work/baseline" > "$work/baseline-short"
output=$(bash "$cost" --compare "$work/baseline-short" "$work/same" 2>&1)
status=$?
((status == 1)) && grep -q 'new !' <<< "$output" ||
  fail "a phase without a baseline passed (status $status):"$'\n'"$output"

# Counts of another compiler: the baseline does not apply; that passes unless it is required.
sed '1s/.*/compiler GNU 13.1.0/' "$work/same" > "$work/other"
write_counts "$work/other-moved" msvcrt-total 2000000000
sed -i '1s/.*/compiler GNU 13.1.0/' "$work/other-moved"
expect_comparison "$work/other-moved" 0 'it does not apply here' "another compiler"
output=$(COST_REQUIRE_BASELINE=1 bash "$cost" --compare "$work/baseline" "$work/other" 2>&1)
status=$?
((status == 1)) && grep -q 'COST_REQUIRE_BASELINE=1 and no baseline that applies' <<< "$output" ||
  fail "another compiler passed with COST_REQUIRE_BASELINE=1 (status $status):"$'\n'"$output"

output=$(bash "$cost" --compare "$work/baseline" "$work/no-such-counts" 2>&1)
status=$?
((status == 1)) && grep -q "cannot read the counts $work/no-such-counts" <<< "$output" ||
  fail "missing counts: status $status:"$'\n'"$output"

if ((failures)); then
  echo "$failures failures"
  exit 1
fi
echo "make cost's comparison: every case as expected"
