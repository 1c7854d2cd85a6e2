#!/usr/bin/env bash
# A short workload under valgrind's memcheck: every heap block must be freed and no error found.
# usage: leak_check.sh TRACE_PROGRAM INSTANCE
# Runs pendrox-trace for a few generations (a few seconds under valgrind); make memcheck runs the
# full workload of pendrox. Without valgrind the check is skipped: status 77, which CTest reports
# as a skip.
set -uo pipefail
if ! command -v valgrind > /dev/null; then
  echo "valgrind not found: the leak check is skipped (apt-get install valgrind)"
  exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
valgrind --error-exitcode=66 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --log-file="$log" "$1" --seed 7 --generations 3 "$2" > /dev/null || status=$?
if ((status != 0)) || ! grep -q 'All heap blocks were freed' "$log"; then
  echo "the short workload under valgrind ended with status $status; its report:"
  cat "$log"
  exit 1
fi
echo "short workload under valgrind: all heap blocks freed, no error"
