#!/usr/bin/env bash
# The release's ARM64 Windows programs run under Wine for ARM64 (make test-windows-arm64):
#   arm64_test.sh RELEASE_DIR WINE_ARM64_DIR [TESTS_EXE]
# RELEASE_DIR is what make release builds; WINE_ARM64_DIR holds the arm64 root with Wine that
# tests/windows/arm64_root.sh makes, and its static qemu-aarch64; TESTS_EXE, the Windows unit
# suite built for ARM64 by the pinned Zig. Each check runs in a session of its own
# (tests/windows/arm64_session.sh: its own namespaces and binfmt_misc, its own Wine prefix, its
# wineserver killed at the end), on the archive unpacked into a fresh folder as a contestant
# unpacks it, and its line says what it proved:
# - the Windows golden trace that takes seconds, dense100.200480.windows.trace, byte for byte,
#   its fingerprint included (tests/windows/trace_test.sh golden);
# - pendrox-trace.exe --verify --runs 1 --record in a folder beside the shipped instance: the
#   verified report, built by the compiler that its --version names (trace_test.sh verify); the
#   record read by the organisers' script with PROGRAMS.SHA256SUMS: Wine named as the emulator,
#   not counting, its program_sha256 on the program's line of PROGRAMS.SHA256SUMS, not marked as a
#   program that was not published;
# - pendrox.exe's dialogue, every case of tests/release/windows_e2e_test.sh;
# - with TESTS_EXE, the unit tests of what Wine answers the program (MachineIdentity) and its own
#   file's checksum (ProgramChecksum), which must not skip.
# Ends with the count of passed and failed checks. Where the kernel refuses the namespaces or
# binfmt_misc, or the root cannot be made, the test says why and ends with status 77 (skipped),
# unless CI=true, where it fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/golden/trace_options.sh
source "$root/tests/golden/trace_options.sh"

if (($# < 2 || $# > 3)); then
  echo "usage: arm64_test.sh RELEASE_DIR WINE_ARM64_DIR [TESTS_EXE]" >&2
  exit 2
fi
release_dir=$(realpath "$1")
wine_dir=$(realpath "$2")
tests_exe=${3:+$(realpath "$3")}
version=$(sed -n 's/^project(pendrox VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=pendrox-$version-windows-aarch64
archive=$release_dir/$name.zip
sums=$release_dir/PROGRAMS.SHA256SUMS
golden_trace=dense100.200480.windows.trace
passed=0
failed=0
started=$SECONDS

pass() {
  echo "ok   $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL $1"
  failed=$((failed + 1))
}
indented() { sed 's/^/     /'; }
# A check that cannot run here: a skip with its reason, or a failure under CI.
cannot_run() {
  if [[ ${CI:-} == true ]]; then
    echo "FAIL $1 (CI=true: this check must run)"
    exit 1
  fi
  echo "SKIPPED: $1"
  exit 77
}

[[ -f $archive ]] || { echo "arm64_test.sh: no $archive: make release first" >&2; exit 1; }
[[ -e $wine_dir/root/.pendrox-ready ]] ||
  cannot_run "no Wine for ARM64 in $wine_dir (tests/windows/arm64_root.sh makes it)"
qemu=$wine_dir/qemu/qemu-aarch64-static

# in_session NAME COMMAND...: runs COMMAND in a session of its own, with the archive unpacked in
# the session's folder; @FOLDER@ in COMMAND stands for the unpacked folder. Its output goes to
# $log, its time in seconds to $taken.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
in_session() {
  local check=$1 status=0 began=$SECONDS
  shift
  taken=0
  CHECK_ARCHIVE=$archive CHECK_NAME=$name bash "$here/arm64_session.sh" "$wine_dir/root" "$qemu" \
    bash -c 'cd "$ARM64_TMP" && cmake -E tar xf "$CHECK_ARCHIVE" || exit 1
      export TMPDIR=$ARM64_TMP
      arguments=()
      for argument; do arguments+=("${argument//@FOLDER@/$ARM64_TMP/$CHECK_NAME}"); done
      exec "${arguments[@]}"' in_session "$@" > "$log" 2>&1 || status=$?
  taken=$((SECONDS - began))
  if ((status == 77)); then
    cat "$log" >&2
    cannot_run "$check: the kernel refused the namespaces or binfmt_misc ($(tail -n 1 "$log"))"
  fi
  return "$status"
}
run=$here/arm64_wine_run.sh
folder=@FOLDER@

# The golden trace, with the options its name gives.
read -r -a options <<< "$(golden_trace_options "${golden_trace/.windows/}" "$root/tests/golden")"
if in_session "golden" bash "$here/trace_test.sh" golden "$run" "$folder/pendrox-trace.exe" \
  "${options[@]: -1}" "$root/tests/golden/$golden_trace" "${options[@]:0:${#options[@]}-1}"; then
  pass "$name: pendrox-trace.exe prints $golden_trace: $(tail -n 1 "$log") ($taken s)"
else
  fail "$name: pendrox-trace.exe on $golden_trace ($taken s)"
  indented < "$log"
fi

# --verify with one run (about 150 s under the emulator: the shipped workload), and its record
# read by the organisers' script.
records=$(mktemp -d)
trap 'rm -rf "$log" "$records"' EXIT
if in_session "verify" bash "$here/trace_test.sh" verify "$run" "$folder/pendrox-trace.exe" \
  "$root/data/benchmarkinput.ttp" "$root/tests/golden/benchmarkinput.windows.trace" 1 \
  "$records/verified.json"; then
  pass "$name: pendrox-trace.exe --verify --runs 1: $(grep '^verified: ' "$log"), \
$(tail -n 1 "$log") ($taken s)"
else
  fail "$name: pendrox-trace.exe --verify --runs 1 ($taken s)"
  indented < "$log"
fi
check_record() {
  local record=$records/verified.json table expected actual
  if [[ ! -f $record ]]; then
    fail "$name: no record to read (the verify check failed)"
    return
  fi
  python3 "$root/tools/pendrox_records.py" --sums "$sums" "$records" > "$records/table" 2>&1
  table=$(cat "$records/table")
  expected=$(awk -v program="$name/pendrox-trace.exe" '$2 == program { print $1 }' "$sums")
  actual=$(sed -n 's/.*"program_sha256": "\([0-9a-f]*\)".*/\1/p' "$record")
  echo "$table" | indented
  python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))
print("platform", json.dumps(r.get("platform")), "counts", json.dumps(r.get("counts")))' \
    "$record" 2>&1 | indented
  if [[ -z $expected ]]; then
    fail "$name: PROGRAMS.SHA256SUMS has no line for $name/pendrox-trace.exe"
  elif [[ $actual != "$expected" ]]; then
    fail "$name: the record's program_sha256 '$actual' is not $name/pendrox-trace.exe's $expected"
  elif grep -Eq '^ *[A-Z]*P[A-Z]* +verified\.json ' <<< "$table" ||
    ! grep -q 'verified\.json' <<< "$table"; then
    fail "$name: the organisers' script marks the record P (not a published program) or leaves it out"
  elif ! grep -q '"emulator": "Wine ' "$record" || ! grep -q '"counts": false' "$record"; then
    fail "$name: the record does not name Wine as its emulator, or counts"
  else
    pass "$name: the record names Wine and does not count; its program_sha256 is on \
$name/pendrox-trace.exe's line of PROGRAMS.SHA256SUMS"
  fi
}
check_record

# pendrox.exe's dialogue, each case with piped input and checked byte for byte.
if in_session "dialogue" bash "$root/tests/release/windows_e2e_test.sh" "$run" "$folder/pendrox.exe"
then
  pass "$name: pendrox.exe's dialogue (windows_e2e_test.sh): $(tail -n 1 "$log") ($taken s)"
else
  fail "$name: pendrox.exe's dialogue (windows_e2e_test.sh) ($taken s)"
  indented < "$log"
fi

# What Wine for ARM64 answers the program, and its own file's checksum, in the unit suite: each
# test below must pass, not skip (the suites' Linux-only tests skip on Windows, as under Wine for
# x86_64).
unit_tests=(MachineIdentity.WineAnswersIsWow64Process2WithTheProgramsOwnMachine
  MachineIdentity.TheRegistryNamesTheProcessor MachineIdentity.ReadersReturnOnThisMachine
  ProgramChecksum.ProgramIsItsOwnFile)
if [[ -n $tests_exe ]]; then
  expected=$(sha256sum "$tests_exe" | cut -c 1-64)
  in_session "unit" env PENDROX_EXPECTED_PROGRAM_SHA256="$expected" "$run" "$tests_exe" \
    --gtest_filter='MachineIdentity.*:ProgramChecksum.*'
  status=$?
  missing=
  for test in "${unit_tests[@]}"; do
    grep -q "^\[       OK \] $test " <(tr -d '\r' < "$log") || missing+=" $test"
  done
  if ((status == 0)) && [[ -z $missing ]]; then
    pass "$name: the unit tests MachineIdentity.* and ProgramChecksum.* under Wine for ARM64, \
${unit_tests[*]} among them ($taken s)"
  else
    fail "$name: the unit tests under Wine for ARM64: status $status, not passed:$missing \
($taken s)"
    tr -d '\r' < "$log" | grep -v '^\[ *\(RUN\|OK\) *\]' | indented
  fi
fi

echo "$passed passed, $failed failed ($((SECONDS - started)) s)"
((failed == 0))
