#!/usr/bin/env bash
# --verify of a Linux test program with the project's copy of glibc's generator:
# verify_test.sh TRACE_PROGRAM INSTANCE GOLDEN
# runs TRACE_PROGRAM --verify in a temporary folder that holds INSTANCE as benchmarkinput.ttp, with
# no standard input. It must end with status 0, write nothing to standard error, verify against
# the glibc reference and end with the fingerprint of GOLDEN (the glibc trace of INSTANCE).
set -uo pipefail

if (($# != 3)); then
  echo "usage: verify_test.sh TRACE_PROGRAM INSTANCE GOLDEN" >&2
  exit 2
fi
program=$(realpath "$1")
instance=$(realpath "$2")
golden=$(realpath "$3")
source "$(dirname "${BASH_SOURCE[0]}")/../trace_prologue.sh"

cp "$instance" "$work/benchmarkinput.ttp"
(cd "$work" && "$program" --verify < /dev/null > out 2> err)
status=$?
cat "$work/out"
ran_cleanly $status
expected='verifying: the workload on benchmarkinput.ttp against the glibc reference'
[[ $(head -n 1 "$work/out") == "$expected" ]] || fail "the first line is not: $expected"
fingerprint=$(sed -n 's/^fingerprint //p' "$golden")
[[ -n $fingerprint ]] || fail "$golden has no fingerprint line"
expected="verified: this build does the reference work (fingerprint $fingerprint)"
[[ $(tail -n 1 "$work/out") == "$expected" ]] || fail "the last line is not: $expected"
echo "PASS: verified against the glibc reference, fingerprint $fingerprint"
