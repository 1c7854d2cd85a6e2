# The start that the trace tests share (tests/microsoft_rand/trace_test.sh,
# tests/portable/verify_test.sh, tests/windows/trace_test.sh), sourced after their arguments are
# read: $work, a temporary folder removed when the test exits; fail MESSAGE, which prints
# "FAIL: MESSAGE" and ends the test with status 1; and ran_cleanly STATUS, which fails unless a
# program ended with status 0 and wrote nothing to $work/err.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $1"
  exit 1
}

ran_cleanly() {
  (($1 == 0)) || fail "status $1; standard error: $(cat "$work/err")"
  [[ ! -s $work/err ]] || fail "standard error is not empty: $(cat "$work/err")"
}
