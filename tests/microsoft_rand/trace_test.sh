#!/usr/bin/env bash
# A work done natively: trace_test.sh TRACE_PROGRAM GOLDEN [OPTIONS...] INSTANCE
# runs TRACE_PROGRAM (pendrox-trace with the Microsoft C runtime's generator, or with the project's
# copy of glibc's: tests/portable) with the options and instance given, in a temporary folder,
# with no standard input. It must end with status 0, write nothing to standard error, print
# GOLDEN byte for byte and then its elapsed line.
set -uo pipefail

if (($# < 3)); then
  echo "usage: trace_test.sh TRACE_PROGRAM GOLDEN [OPTIONS...] INSTANCE" >&2
  exit 2
fi
program=$(realpath "$1")
golden=$(realpath "$2")
shift 2
options=("${@:1:$#-1}")
instance=$(realpath "${@: -1}")
source "$(dirname "${BASH_SOURCE[0]}")/../trace_prologue.sh"

(cd "$work" && "$program" "${options[@]}" "$instance" < /dev/null > out 2> err)
status=$?
ran_cleanly $status
tail -n 1 "$work/out" |
  grep -Eqx 'elapsed construction=[0-9]+\.[0-9]{3} generations=[0-9]+\.[0-9]{3} total=[0-9]+\.[0-9]{3}' ||
  fail "the last line is not the elapsed line: $(tail -n 1 "$work/out")"
head -n -1 "$work/out" > "$work/deterministic"
cmp -s "$golden" "$work/deterministic" || {
  diff "$golden" "$work/deterministic"
  fail "the trace of ${options[*]} $instance differs from $golden"
}
echo "PASS: $(basename "$golden")"
