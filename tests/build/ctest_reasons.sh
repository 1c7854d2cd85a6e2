#!/usr/bin/env bash
# Runs ctest with the arguments given, in the current folder (a build folder), then prints the
# reason of every test that was skipped, which ctest's own output leaves out (only ctest -V shows
# it); ends with ctest's status.
#   ctest_reasons.sh [CTEST_ARGUMENTS...]
#   ctest_reasons.sh --reasons CTEST_OUTPUT LAST_TEST_LOG   (the reasons only, from saved files)
#
# ctest names the skipped tests in its closing list ("  12 - Name (Skipped)"); their output is in
# Testing/Temporary/LastTest.log, each test's between "Output:" and "<end of output>". A test
# skipped by GoogleTest says why between its "Skipped" line and "[  SKIPPED ]"; one skipped with
# a status (77) says why in its whole output.
set -uo pipefail

# Prints "skipped NAME: REASON" for every skipped test of ctest output $1, from log $2.
print_reasons() {
  local ctest_output=$1 log=$2 names
  names=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$ctest_output")
  [[ -n $names ]] || return 0
  echo
  echo "The reasons of the skipped tests:"
  local name
  while IFS= read -r name; do
    awk -v name="$name" '
      index($0, "\"" name "\" start time:") == 1 { mine = 1; next }
      mine && $0 == "Output:" { getline; output = 1; next }
      mine && output && $0 == "<end of output>" { exit }
      mine && output { lines[++count] = $0 }
      END {
        first = 1; last = count
        for (i = 1; i <= count; i++) if (lines[i] ~ /^[^ ]*:[0-9]+: Skipped$/) { first = i + 1; gtest = 1 }
        if (gtest) for (i = first; i <= count; i++) if (lines[i] ~ /^\[  SKIPPED \]/) { last = i - 1; break }
        reason = ""
        for (i = first; i <= last; i++)
          if (lines[i] != "") reason = reason (reason == "" ? "" : " ") lines[i]
        if (reason == "") reason = "(no reason given)"
        printf "  skipped %s: %s\n", name, reason
      }' "$log"
  done <<< "$names"
}

if [[ ${1:-} == --reasons ]]; then
  (($# == 3)) || { echo "usage: ctest_reasons.sh --reasons CTEST_OUTPUT LAST_TEST_LOG" >&2; exit 2; }
  print_reasons "$2" "$3"
  exit 0
fi

output=$(mktemp)
trap 'rm -f "$output"' EXIT
ctest "$@" | tee "$output"
status=${PIPESTATUS[0]}
if [[ -r Testing/Temporary/LastTest.log ]]; then
  print_reasons "$output" Testing/Temporary/LastTest.log
fi
exit "$status"
