#!/usr/bin/env bash
# The reasons that make test prints for skipped tests (ctest_reasons.sh --reasons), from a ctest
# output and a LastTest.log written as ctest 3.25 writes them: one test skipped by GoogleTest,
# one skipped with status 77, one that passed and one that was skipped without a word.
set -uo pipefail

reasons=$(dirname "$0")/ctest_reasons.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/ctest.out" << 'EOF'
100% tests passed, 0 tests failed out of 4

Total Test time (real) =   0.14 sec

The following tests did not run:
	  1 - Memcheck.short_workload (Skipped)
	  2 - SeparateRun.ThisProgramStartsAgain (Skipped)
	  4 - Quiet.skip (Skipped)
EOF

# One test's block of LastTest.log: name, output lines.
block() {
  local name=$1
  shift
  printf '1/4 Testing: %s\n1/4 Test: %s\nCommand: "/bin/true"\nDirectory: /b\n' "$name" "$name"
  printf '"%s" start time: Dec 17 00:28 UTC\nOutput:\n%s\n' "$name" "$(printf -- '-%.0s' {1..58})"
  printf '%s\n' "$@"
  printf '<end of output>\nTest time =   0.04 sec\n%s\nTest Passed.\n' "$(printf -- '-%.0s' {1..58})"
  printf '"%s" end time: Dec 17 00:28 UTC\n\n' "$name"
}
{
  echo "Start testing: Dec 17 00:28 UTC"
  block Memcheck.short_workload "valgrind cannot run programs here (a chroot without /proc)"
  block SeparateRun.ThisProgramStartsAgain "Running main() from gtest_main.cc" \
    "[ RUN      ] SeparateRun.ThisProgramStartsAgain" "separate_run_test.cpp:104: Skipped" \
    "/proc is not mounted (a chroot):" "the start through argv[0] is tested instead" "" \
    "[  SKIPPED ] SeparateRun.ThisProgramStartsAgain (0 ms)" "[==========] 1 test ran."
  block Passed.test "a passing test's output"
  block Quiet.skip
  echo "End testing: Dec 17 00:28 UTC"
} > "$work/LastTest.log"

expected='
The reasons of the skipped tests:
  skipped Memcheck.short_workload: valgrind cannot run programs here (a chroot without /proc)
  skipped SeparateRun.ThisProgramStartsAgain: /proc is not mounted (a chroot): the start through argv[0] is tested instead
  skipped Quiet.skip: (no reason given)'
actual=$(bash "$reasons" --reasons "$work/ctest.out" "$work/LastTest.log")
if [[ $actual != "$expected" ]]; then
  echo "FAIL: the reasons printed were:"
  echo "$actual"
  echo "expected:"
  echo "$expected"
  exit 1
fi
# The whole path make test takes: ctest_reasons.sh runs ctest (here a stand-in on the path that
# prints the output above and writes the log where ctest writes it, below the build folder it runs
# in), passes ctest's output and status on, and adds the reasons read from that log.
mkdir -p "$work/bin" "$work/build/Testing/Temporary"
cat > "$work/bin/ctest" << STANDIN
#!/usr/bin/env bash
[[ \$* == "--output-on-failure -j 2" ]] || { echo "ctest got: \$*"; exit 99; }
cp '$work/LastTest.log' Testing/Temporary/LastTest.log
cat '$work/ctest.out'
exit 8
STANDIN
chmod +x "$work/bin/ctest"
script=$(cd "$(dirname "$reasons")" && pwd)/ctest_reasons.sh
actual=$(cd "$work/build" && PATH="$work/bin:$PATH" bash "$script" --output-on-failure -j 2)
status=$?
if [[ $status != 8 || $actual != "$(cat "$work/ctest.out")"$'\n'"$expected" ]]; then
  echo "FAIL: ctest_reasons.sh around a ctest that ended with status 8 ended with $status, printing:"
  echo "$actual"
  echo "expected ctest's output, then:$expected"
  exit 1
fi
# Nothing at all when no test was skipped.
echo "100% tests passed, 0 tests failed out of 4" > "$work/none-skipped.out"
actual=$(bash "$reasons" --reasons "$work/none-skipped.out" "$work/LastTest.log" 2>&1)
[[ -z $actual ]] || { echo "FAIL: reasons printed when no test was skipped: $actual"; exit 1; }
echo "the reasons of skipped tests: as expected"
