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
# - with TESTS_EXE, the Windows unit suite, as make test-windows runs it under Wine for x86_64;
#   what Wine answers the program (MachineIdentity) and its own file's checksum (ProgramChecksum)
#   must pass, not skip.
# The verify check (one run of the shipped workload, about 150 s) runs beside the others, which
# take one processor between them. Ends with the count of passed and failed checks. Where the
# kernel refuses the namespaces or binfmt_misc, or the root is missing, the test says why and ends
# with status 77 (skipped), unless CI=true, where it fails.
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
started=$SECONDS

# A check's result line, with the details of a failure under it.
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1"; }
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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=$here/arm64_wine_run.sh
# The unpacked folder in a session's commands.
folder=@FOLDER@

# in_session LOG COMMAND...: runs COMMAND in a session of its own, with the archive unpacked in
# the session's folder; @FOLDER@ in COMMAND stands for the unpacked folder. Its output goes to
# LOG, its time in seconds to LOG.seconds; status 77 (the session's refusal) is kept in LOG.77.
in_session() {
  local log=$1 status=0 began=$SECONDS
  shift
  CHECK_ARCHIVE=$archive CHECK_NAME=$name bash "$here/arm64_session.sh" "$wine_dir/root" "$qemu" \
    bash -c 'cd "$ARM64_TMP" && cmake -E tar xf "$CHECK_ARCHIVE" || exit 1
      export TMPDIR=$ARM64_TMP
      arguments=()
      for argument; do arguments+=("${argument//@FOLDER@/$ARM64_TMP/$CHECK_NAME}"); done
      exec "${arguments[@]}"' in_session "$@" > "$log" 2>&1 || status=$?
  echo $((SECONDS - began)) > "$log.seconds"
  ((status != 77)) || touch "$log.77"
  return "$status"
}

# The golden trace, with the options its name gives.
check_golden() {
  local log=$work/golden options
  read -r -a options <<< "$(golden_trace_options "${golden_trace/.windows/}" "$root/tests/golden")"
  if in_session "$log" bash "$here/trace_test.sh" golden "$run" "$folder/pendrox-trace.exe" \
    "${options[@]: -1}" "$root/tests/golden/$golden_trace" "${options[@]:0:${#options[@]}-1}"
  then
    pass "$name: pendrox-trace.exe prints $golden_trace: $(tail -n 1 "$log") \
($(cat "$log.seconds") s)"
  else
    fail "$name: pendrox-trace.exe on $golden_trace ($(cat "$log.seconds") s)"
    indented < "$log"
  fi
}

# --verify with one run (the shipped workload), then its record read by the organisers' script.
check_verify() {
  local log=$work/verify records=$work/records
  mkdir "$records"
  if in_session "$log" bash "$here/trace_test.sh" verify "$run" "$folder/pendrox-trace.exe" \
    "$root/data/benchmarkinput.ttp" "$root/tests/golden/benchmarkinput.windows.trace" 1 \
    "$records/verified.json"; then
    pass "$name: pendrox-trace.exe --verify --runs 1: $(grep '^verified: ' "$log"), \
$(tail -n 1 "$log") ($(cat "$log.seconds") s)"
  else
    fail "$name: pendrox-trace.exe --verify --runs 1 ($(cat "$log.seconds") s)"
    indented < "$log"
  fi
  check_record "$records"
}

# check_record FOLDER: the record FOLDER/verified.json, read with PROGRAMS.SHA256SUMS.
check_record() {
  local record=$1/verified.json table expected actual
  if [[ ! -f $record ]]; then
    fail "$name: no record to read (the verify check failed)"
    return
  fi
  table=$(python3 "$root/tools/pendrox_records.py" --sums "$sums" "$1" 2>&1)
  expected=$(awk -v program="$name/pendrox-trace.exe" '$2 == program { print $1 }' "$sums")
  actual=$(sed -n 's/.*"program_sha256": "\([0-9a-f]*\)".*/\1/p' "$record")
  if [[ -z $expected ]]; then
    fail "$name: PROGRAMS.SHA256SUMS has no line for $name/pendrox-trace.exe"
  elif [[ $actual != "$expected" ]]; then
    fail "$name: the record's program_sha256 '$actual' is not $name/pendrox-trace.exe's $expected"
  elif grep -Eq '^ *[A-Z]*P[A-Z]* +verified\.json ' <<< "$table" ||
    ! grep -q 'verified\.json' <<< "$table"; then
    fail "$name: the organisers' script marks the record P (not a published program) or leaves \
it out"
  elif ! grep -q '"emulator": "Wine ' "$record" || ! grep -q '"counts": false' "$record"; then
    fail "$name: the record does not name Wine as its emulator, or counts"
  else
    pass "$name: the record names Wine and does not count; its program_sha256 is on \
$name/pendrox-trace.exe's line of PROGRAMS.SHA256SUMS"
  fi
  # What the organisers see of it, and the record's platform.
  indented <<< "$table"
  python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))
print("platform", json.dumps(r.get("platform")), "counts", json.dumps(r.get("counts")))' \
    "$record" 2>&1 | indented
}

# pendrox.exe's dialogue, each case with piped input and checked byte for byte.
check_dialogue() {
  local log=$work/dialogue
  if in_session "$log" bash "$root/tests/release/windows_e2e_test.sh" "$run" "$folder/pendrox.exe"
  then
    pass "$name: pendrox.exe's dialogue (windows_e2e_test.sh): $(tail -n 1 "$log") \
($(cat "$log.seconds") s)"
  else
    fail "$name: pendrox.exe's dialogue (windows_e2e_test.sh) ($(cat "$log.seconds") s)"
    indented < "$log"
  fi
}

# The Windows unit suite under Wine for ARM64. These must pass, not skip (the Linux readers'
# tests skip on Windows, as under Wine for x86_64): what Wine answers the program and its own
# file's checksum, against the host's sha256sum of the file.
unit_tests=(MachineIdentity.WineAnswersIsWow64Process2WithTheProgramsOwnMachine
  MachineIdentity.TheRegistryNamesTheProcessor MachineIdentity.ReadersReturnOnThisMachine
  ProgramChecksum.ProgramIsItsOwnFile)
check_unit() {
  local log=$work/unit status=0 missing='' test summary
  in_session "$log" env PENDROX_EXPECTED_PROGRAM_SHA256="$(sha256sum "$tests_exe" | cut -c 1-64)" \
    "$run" "$tests_exe" || status=$?
  for test in "${unit_tests[@]}"; do
    grep -q "^\[       OK \] $test " <(tr -d '\r' < "$log") || missing+=" $test"
  done
  # GoogleTest's closing counts: 154 tests passed, 15 tests skipped.
  summary=$(tr -d '\r' < "$log" |
    sed -En 's/^\[ +(PASSED|SKIPPED|FAILED) +\] ([0-9]+ tests?)[.,].*/\2 \L\1/p' | paste -sd ',' |
    sed 's/,/, /g')
  if ((status == 0)) && [[ -z $missing ]]; then
    pass "$name: the Windows unit suite under Wine for ARM64: $summary; ${unit_tests[*]} \
among the passed ($(cat "$log.seconds") s)"
  else
    fail "$name: the Windows unit suite under Wine for ARM64: status $status, $summary; not \
passed:$missing ($(cat "$log.seconds") s)"
    tr -d '\r' < "$log" | grep -v '^\[ *\(RUN\|OK\) *\]' | indented
  fi
}

check_verify > "$work/verify.result" &
verifying=$!
{
  check_golden
  check_dialogue
  [[ -z $tests_exe ]] || check_unit
} > "$work/others.result"
wait "$verifying"
for result in "$work"/*.77; do
  [[ -e $result ]] || continue
  cat "${result%.77}" >&2
  cannot_run "the kernel refused the namespaces or binfmt_misc: $(tail -n 1 "${result%.77}")"
done
cat "$work/others.result" "$work/verify.result"
passed=$(cat "$work/others.result" "$work/verify.result" | grep -c '^ok   ')
failed=$(cat "$work/others.result" "$work/verify.result" | grep -c '^FAIL ')
echo "$passed passed, $failed failed ($((SECONDS - started)) s)"
((failed == 0))
