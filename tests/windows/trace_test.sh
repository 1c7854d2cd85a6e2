#!/usr/bin/env bash
# The Windows work pinned, under Wine: trace_test.sh CASE RUNNER TRACE_EXE INSTANCE GOLDEN
#   golden  pendrox-trace.exe INSTANCE prints GOLDEN, then its elapsed line
#   verify  pendrox-trace.exe --verify --runs 2 --record, in a temporary folder that holds
#           INSTANCE as benchmarkinput.ttp, verifies the build against the Microsoft C runtime
#           reference, each run in a process of its own; the record names the two processes, holds
#           the machine's state and the runs' steal and throttle events (values or null), and
#           does not count (run under Wine, and under no other emulation)
# Text-mode standard output ends every line with CR LF; the golden file has plain LF.
set -uo pipefail

case_name=$1
runner=$(realpath "$2")
trace_exe=$(realpath "$3")
instance=$(realpath "$4")
golden=$(realpath "$5")
source "$(dirname "${BASH_SOURCE[0]}")/../trace_prologue.sh"

# Standard output with CR LF turned into LF; fails on a line end without CR.
plain_lines() {
  if grep -q $'[^\r]$' "$1"; then fail "a line of $1 does not end with CR LF"; fi
  tr -d '\r' < "$1"
}

case $case_name in
  golden)
    "$runner" "$trace_exe" "$instance" > "$work/out" 2> "$work/err"
    status=$?
    ((status == 0)) || fail "status $status; standard error: $(cat "$work/err")"
    plain_lines "$work/out" > "$work/trace"
    grep -v '^elapsed ' "$work/trace" > "$work/deterministic"
    diff "$golden" "$work/deterministic" || fail "the trace differs from $golden"
    tail -n 1 "$work/trace" |
      grep -Eqx 'elapsed construction=[0-9]+\.[0-9]{3} generations=[0-9]+\.[0-9]{3} total=[0-9]+\.[0-9]{3}' ||
      fail "the last line is not the elapsed line: $(tail -n 1 "$work/trace")"
    ;;
  verify)
    cp "$instance" "$work/benchmarkinput.ttp"
    (cd "$work" && "$runner" "$trace_exe" --verify --runs 2 --record record.json > out 2> err)
    status=$?
    plain_lines "$work/out" > "$work/report"
    cat "$work/report"
    ((status == 0)) || fail "status $status; standard error: $(cat "$work/err")"
    pattern=$'verifying: the workload on benchmarkinput.ttp against the Microsoft C runtime reference\n'
    pattern+=$'build: pendrox-trace [0-9.]+, commit ([0-9a-f]{12}|unknown), GNU [0-9.]+ [^\n]*, Release, (not a )?release build\n'
    # The machine's state, then a line of advice for each condition that would slow the number.
    pattern+=$'machine: [^\n]*\n(  [^\n]*\n)*'
    for run in 1 2; do
      pattern+="run $run of 2: wall-clock [0-9]+\\.[0-9]{2} s, CPU [0-9]+\\.[0-9]{2} s; "
      pattern+=$'pendrox would print [0-9]+( \\([0-9]+%\\) or [0-9]+ \\([0-9]+%\\))?\n'
    done
    pattern+=$'wall-clock seconds: median [0-9.]+, fastest [0-9.]+, slowest [0-9.]+; spread [0-9.]+%\n'
    pattern+=$'pendrox would report [0-9]+ to [0-9]+ over the runs; for the median run most likely [0-9]+, on average [0-9]+\\.[0-9]\n'
    pattern+=$'(steady|unsteady: [^\n]+)\n'
    pattern+=$'record written to [^\n]*record\\.json\n'
    pattern+=$'verified: this build does the reference work \\(fingerprint 31566\\)\n'
    [[ "$(cat "$work/report")"$'\n' =~ ^$pattern$ ]] || fail "the report is not the verified one"
    [[ ! -s $work/err ]] || fail "standard error is not empty: $(cat "$work/err")"
    # Two runs in two processes: two different process ids.
    processes=$(grep -o '"process_id": [0-9]*' "$work/record.json" | sort -u | wc -l)
    ((processes == 2)) || fail "the record does not name two processes: $(cat "$work/record.json")"
    grep -q '"emulator": "Wine ' "$work/record.json" || fail "the record does not name Wine"
    # Wine answers IsWow64Process2 with its own machine, x86-64: no other archive is advised.
    ! grep -q 'emulation on' "$work/report" || fail "an emulation is advised under Wine"
    # The keys of the machine's state and of the counting, each with a value or null.
    for key in program_sha256 machine_state power_source governors scaling_driver \
        energy_preferences boost power_plan power_saving busy_percent_before_runs counts \
        count_reasons; do
      grep -q "\"$key\": " "$work/record.json" || fail "the record has no $key"
    done
    for key in steal_seconds throttle_events; do
      count=$(grep -c "\"$key\": " "$work/record.json")
      ((count == 2)) || fail "the record's runs do not each hold $key"
    done
    grep -q '"counts": false' "$work/record.json" || fail "a record made under Wine counts"
    grep -q '"run under an emulator (Wine ' "$work/record.json" ||
      fail "the record's count_reasons do not name Wine"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
