#!/usr/bin/env bash
# The Windows work pinned, under Wine:
#   trace_test.sh golden RUNNER TRACE_EXE INSTANCE GOLDEN [OPTIONS...]
#     pendrox-trace.exe [OPTIONS...] INSTANCE prints GOLDEN, its fingerprint line included, then
#     its elapsed line
#   trace_test.sh verify RUNNER TRACE_EXE INSTANCE GOLDEN [RUNS [RECORD_COPY]]
#     pendrox-trace.exe --verify --runs RUNS (2 unless given) --record, in a temporary folder
#     that holds INSTANCE as benchmarkinput.ttp, verifies the build against the Microsoft C
#     runtime reference, each run in a process of its own; the report's build line names the
#     compiler that the program's own --version names (GNU for mingw-w64's programs, Clang for
#     the pinned Zig's); the record names the runs' processes, holds the machine's state and the
#     runs' steal and throttle events (values or null), and does not count (run under Wine, and
#     under no other emulation). RECORD_COPY, when given, receives the record.
# RUNNER starts a Windows program under Wine (cmake/wine-run; tests/windows/arm64_wine_run.sh for
# the ARM64 programs under Wine for ARM64).
# Text-mode standard output ends every line with CR LF; the golden file has plain LF.
set -uo pipefail

case_name=$1
runner=$(realpath "$2")
trace_exe=$(realpath "$3")
instance=$(realpath "$4")
golden=$(realpath "$5")
shift 5
source "$(dirname "${BASH_SOURCE[0]}")/../trace_prologue.sh"

# Standard output with CR LF turned into LF; fails on a line end without CR.
plain_lines() {
  if grep -q $'[^\r]$' "$1"; then fail "a line of $1 does not end with CR LF"; fi
  tr -d '\r' < "$1"
}

case $case_name in
  golden)
    "$runner" "$trace_exe" "$@" "$instance" > "$work/out" 2> "$work/err"
    status=$?
    ((status == 0)) || fail "status $status; standard error: $(cat "$work/err")"
    plain_lines "$work/out" > "$work/trace"
    grep -v '^elapsed ' "$work/trace" > "$work/deterministic"
    diff "$golden" "$work/deterministic" || fail "the trace differs from $golden"
    # The fingerprint, the next rand() after the workload, is the trace's last line before the
    # elapsed one: it proves the count of draws, so a golden without it proves too little.
    fingerprint=$(tail -n 1 "$golden")
    [[ $fingerprint =~ ^fingerprint\ [0-9]+$ ]] ||
      fail "$golden does not end with its fingerprint line: $fingerprint"
    [[ $(tail -n 1 "$work/deterministic") == "$fingerprint" ]] ||
      fail "the trace's $(tail -n 1 "$work/deterministic") is not the golden $fingerprint"
    tail -n 1 "$work/trace" |
      grep -Eqx 'elapsed construction=[0-9]+\.[0-9]{3} generations=[0-9]+\.[0-9]{3} total=[0-9]+\.[0-9]{3}' ||
      fail "the last line is not the elapsed line: $(tail -n 1 "$work/trace")"
    case_name+=" ($fingerprint)"
    ;;
  verify)
    runs=${1:-2}
    record_copy=${2:-}
    # The compiler as the program names it (compiler: GNU 12.0.0, compiler: Clang 16.0.6).
    (cd "$work" && "$runner" "$trace_exe" --version > version 2> err)
    compiler=$(plain_lines "$work/version" | sed -En 's/^compiler: ([A-Za-z]+) [0-9.]+$/\1/p')
    [[ -n $compiler ]] || fail "--version names no compiler: $(cat "$work/version" "$work/err")"
    cp "$instance" "$work/benchmarkinput.ttp"
    (cd "$work" && "$runner" "$trace_exe" --verify --runs "$runs" --record record.json > out 2> err)
    status=$?
    plain_lines "$work/out" > "$work/report"
    cat "$work/report"
    ((status == 0)) || fail "status $status; standard error: $(cat "$work/err")"
    pattern=$'verifying: the workload on benchmarkinput.ttp against the Microsoft C runtime reference\n'
    pattern+='build: pendrox-trace [0-9.]+, commit ([0-9a-f]{12}|unknown), '
    pattern+="$compiler"$' [0-9.]+ [^\n]*, Release, (not a )?release build\n'
    # The machine's state, then a line of advice for each condition that would slow the number.
    pattern+=$'machine: [^\n]*\n(  [^\n]*\n)*'
    for ((run = 1; run <= runs; run++)); do
      pattern+="run $run of $runs: wall-clock [0-9]+\\.[0-9]{2} s, CPU [0-9]+\\.[0-9]{2} s; "
      pattern+=$'pendrox would print [0-9]+( \\([0-9]+%\\) or [0-9]+ \\([0-9]+%\\))?\n'
    done
    if ((runs == 1)); then
      pattern+=$'wall-clock seconds: [0-9.]+ \\(one run; --runs N repeats it\\)\n'
      pattern+=$'pendrox would report [0-9]+ to [0-9]+ for this run; most likely [0-9]+, on average [0-9]+\\.[0-9]\n'
      pattern+=$'not judged \\(one run\\)\n'
    else
      pattern+=$'wall-clock seconds: median [0-9.]+, fastest [0-9.]+, slowest [0-9.]+; spread [0-9.]+%\n'
      pattern+=$'pendrox would report [0-9]+ to [0-9]+ over the runs; for the median run most likely [0-9]+, on average [0-9]+\\.[0-9]\n'
      pattern+=$'(steady|unsteady: [^\n]+)\n'
    fi
    pattern+=$'record written to [^\n]*record\\.json\n'
    pattern+=$'verified: this build does the reference work \\(fingerprint 31566\\)\n'
    [[ "$(cat "$work/report")"$'\n' =~ ^$pattern$ ]] || fail "the report is not the verified one"
    [[ ! -s $work/err ]] || fail "standard error is not empty: $(cat "$work/err")"
    # The runs in processes of their own: a process id each.
    processes=$(grep -o '"process_id": [0-9]*' "$work/record.json" | sort -u | wc -l)
    ((processes == runs)) ||
      fail "the record does not name $runs processes: $(cat "$work/record.json")"
    grep -q '"emulator": "Wine ' "$work/record.json" || fail "the record does not name Wine"
    # Wine answers IsWow64Process2 with its own machine, x86-64: no other archive is advised.
    ! grep -q 'emulation on' "$work/report" || fail "an emulation is advised under Wine"
    # Every key of the record's list (tools/record_fields.txt), each with a value or null, in
    # every run and every number of a run.
    missing=$(python3 - "$(dirname "${BASH_SOURCE[0]}")/../../tools/record_fields.txt" \
      "$work/record.json" << 'EOF'
import json
import sys

def holds(items, path):
    for part in path.split("."):
        name = part.removesuffix("[]")
        if any(not isinstance(item, dict) or name not in item for item in items):
            return False
        items = [value for item in items
                 for value in (item[name] if part.endswith("[]") else [item[name]])]
    return True

with open(sys.argv[1], encoding="utf-8") as fields:
    keys = [line.split()[0] for line in fields if line.strip() and not line.startswith("#")]
with open(sys.argv[2], encoding="utf-8") as record:
    document = json.load(record)
print(" ".join(key for key in keys if not holds([document], key)))
EOF
    ) || fail "the record cannot be read: $(cat "$work/record.json")"
    [[ -z $missing ]] || fail "the record lacks the keys $missing"
    grep -q '"counts": false' "$work/record.json" || fail "a record made under Wine counts"
    grep -q '"run under an emulator (Wine ' "$work/record.json" ||
      fail "the record's count_reasons do not name Wine"
    [[ -z $record_copy ]] || cp "$work/record.json" "$record_copy"
    case_name+=" (built by $compiler)"
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
