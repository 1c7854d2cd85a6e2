#!/usr/bin/env bash
# A short workload under valgrind's memcheck: every heap block must be freed and no error found.
# usage: leak_check.sh TRACE_PROGRAM INSTANCE
# Runs pendrox-trace for a few generations (a few seconds under valgrind), then the reading alone
# (--read-only); make memcheck runs the full workload of pendrox. Without valgrind the check is skipped: status 77, which CTest reports
# as a skip.
set -uo pipefail
if ! command -v valgrind > /dev/null; then
  echo "valgrind not found: the leak check is skipped (apt-get install valgrind)"
  exit 77
fi
# Where valgrind cannot start programs at all (a chroot without /proc, say), it fails at once with
# an empty report; a run of true tells that apart from a finding, and the check is skipped too.
# tests/reliability/leak_check_test.sh checks each outcome with a stand-in valgrind.
if ! probe=$(valgrind -q "$(type -P true)" 2>&1); then
  echo "valgrind cannot run programs here, so the leak check is skipped; it said:"
  echo "$probe"
  exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# memcheck WHAT ARGUMENTS...: pendrox-trace with ARGUMENTS under valgrind; fails with the report.
memcheck() {
  local what=$1 status=0
  shift
  valgrind --error-exitcode=66 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --log-file="$log" "$@" > /dev/null || status=$?
  if ((status != 0)) || ! grep -q 'All heap blocks were freed' "$log"; then
    echo "$what under valgrind ended with status $status; its report:"
    cat "$log"
    exit 1
  fi
  echo "$what under valgrind: all heap blocks freed, no error"
}
memcheck "the short workload" "$1" --seed 7 --generations 3 "$2"
# The reading alone ends the run early (--read-only): the instance is released all the same.
memcheck "the reading alone" "$1" --read-only "$2"
