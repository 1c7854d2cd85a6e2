# shellcheck shell=bash
# Helpers for the end-to-end tests of a shipped pendrox program (sourced, not run).
#
# A test sets PROGRAM to the command that starts the program (an array: a runner such as
# cmake/wine-run may come first), LINE_END to the bytes the program writes for "\n" (text-mode
# standard output on Windows writes "\r\n") and FACTOR to the build's factor, then calls the
# check_* functions. Each check runs the program in a temporary folder with piped input, compares
# the whole output byte for byte and the exit status, and counts the case as passed or failed;
# finish prints the count and returns the status for the test.

BANNER=$'\nBenchmarking Program for Orvanta\n'
BANNER+=$'---------------------------------------------------------------------\n'
BANNER+=$'\nThis program should be run when your machine is not being used for anything else. '
BANNER+=$'Things to check : \n'
BANNER+=$'   - There are no unnecessary windows open \n'
BANNER+=$'   - There are no significant OS background processes going on (e.g. back-up) \n'
BANNER+=$'   - There are no remote users on the computer \n'
BANNER+=$'   - There are no CPU sharing processes running (e.g. SETI at home, United Devices, '
BANNER+=$'DREAM) \n\n'
QUESTION='Do you want to benchmark your machine now? (y, n) >> '
REFUSAL=$'You did not press \'y\' or \'Y\'. Exiting...\n'
WAIT_LINE=$'\nYour machine is now being benchmarked. Please wait...\n'
MISSING_FILE="There was an error. Please ensure that the file 'benchmarkinput.ttp' is in the same \
folder as the benchmarking program itself"$'\n'
REPORT_HEAD=$'\nBenchmarking finished.\n\nYou are allowed to run your algorithm for '
REPORT_TAIL=$' seconds on this machine\nPress enter to continue...'

# Three events in one room, no conflicts: a full run takes a fraction of a second.
TINY_INSTANCE=$'3 1 1 1\n5\n1 0 1\n0\n0\n0\n0\n'

# clique_instance [EVENTS]: EVENTS (250 unless given; more than 45) events that one student
# attends all of, in three rooms: no timetable fits 45 slots, so the run goes through all 100
# generations. With 250 events that takes about 5 seconds here under Wine: the report holds at
# least one whole second times the factor even on a machine several times as fast. With glibc's
# rand() the same instance takes about 15 CPU seconds, and 80 events about 5.
clique_instance() {
  local events=${1:-250} rooms=3
  printf '%d %d 1 1\n' "$events" "$rooms"
  for ((r = 0; r < rooms; r++)); do printf '5\n'; done
  for ((e = 0; e < events; e++)); do printf '1 '; done
  printf '\n'
  for ((r = 0; r < rooms; r++)); do printf '0\n'; done
  for ((e = 0; e < events; e++)); do printf '0\n'; done
}

passed=0
failed=0
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pendrox-release-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# The text as the program writes it: every "\n" becomes LINE_END.
as_written() { printf '%s' "${1//$'\n'/$LINE_END}"; }

fail() {
  echo "FAIL $1"
  failed=$((failed + 1))
}

pass() {
  echo "ok   $1"
  passed=$((passed + 1))
}

# A fresh folder holding the given instance text (none when empty); prints its path.
new_folder() {
  local folder
  folder=$(mktemp -d "$WORK/run.XXXXXX")
  [[ -n $1 ]] && printf '%s' "$1" > "$folder/benchmarkinput.ttp"
  echo "$folder"
}

# run FOLDER INPUT [ARGUMENTS...]: runs the program in FOLDER with INPUT on standard input;
# leaves its output in FOLDER/out and its exit status in $status (124 after ten minutes, when
# the program is stopped).
run() {
  local folder=$1 input=$2
  shift 2
  status=0
  (cd "$folder" && printf '%s' "$input" | timeout 600 "${PROGRAM[@]}" "$@" > out 2> errors) ||
    status=$?
}

# Shows how the output differs, with line ends visible (^M is a carriage return).
show_difference() {
  diff <(cat -A "$1") <(cat -A "$2") | head -20 | sed 's/^/     /'
}

# check_output NAME FOLDER EXPECTED_TEXT EXPECTED_STATUS
check_output() {
  as_written "$3" > "$2/expected"
  if ! cmp -s "$2/expected" "$2/out"; then
    fail "$1: output differs (< expected, > written)"
    show_difference "$2/expected" "$2/out"
  elif [[ $status != "$4" ]]; then
    fail "$1: exit status $status, expected $4"
  else
    pass "$1"
  fi
}

# check_usage NAME INPUT: started with an argument, the program stops after the banner.
check_usage() {
  local folder
  folder=$(new_folder "$TINY_INSTANCE")
  run "$folder" "$2" now
  check_output "$1" "$folder" "$BANNER"$'USAGE: pendrox\n' 1
}

# check_refused NAME INPUT: the answer is refused; the instance is never looked for.
check_refused() {
  local folder
  folder=$(new_folder "")
  run "$folder" "$2"
  check_output "$1" "$folder" "$BANNER$QUESTION$REFUSAL" 1
}

# check_missing_file NAME INPUT: the answer is accepted, but the folder holds no instance.
check_missing_file() {
  local folder
  folder=$(new_folder "")
  run "$folder" "$2"
  check_output "$1" "$folder" "$BANNER$QUESTION$WAIT_LINE$MISSING_FILE" 1
}

# check_report NAME FOLDER MINIMUM SECONDS: the output in FOLDER is that of a complete run whose
# report is a multiple of FACTOR, at least MINIMUM and at most FACTOR times SECONDS, the whole
# seconds that the run took as seen from here, plus one.
check_report() {
  local report
  report=$(sed -n 's/.*You are allowed to run your algorithm for \([0-9]*\) seconds.*/\1/p' \
    "$2/out" | tr -d '\r')
  if [[ -z $report ]]; then
    fail "$1: no report"
    show_difference /dev/null "$2/out"
  elif ((report % FACTOR != 0 || report < $3 || report > $4 * FACTOR)); then
    fail "$1: reported $report seconds; expected a multiple of $FACTOR from $3 to $(($4 * FACTOR))"
  else
    check_output "$1 (reported $report)" "$2" \
      "$BANNER$QUESTION$WAIT_LINE$REPORT_HEAD$report$REPORT_TAIL" 0
  fi
}

# check_full_run NAME FOLDER INPUT MINIMUM: runs the workload on the instance in FOLDER and checks
# the report (check_report).
check_full_run() {
  local started=$SECONDS
  run "$2" "$3"
  check_report "$1" "$2" "$4" $((SECONDS - started + 1))
}

# check_waits_for_enter NAME ANSWER ENTER: after the answer the program runs the tiny instance,
# then waits with the report on screen until ENTER comes, and ends with status 0.
check_waits_for_enter() {
  local folder writer pid waited=0 started=$SECONDS
  folder=$(new_folder "$TINY_INSTANCE")
  mkfifo "$folder/in"
  (cd "$folder" && exec "${PROGRAM[@]}" < in > out 2> errors) &
  pid=$!
  exec {writer}> "$folder/in"
  printf '%s' "$2" >&"$writer"
  while ! grep -q 'Press enter' "$folder/out" && ((waited < 200)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  sleep 0.5
  if ! kill -0 "$pid" 2> /dev/null; then
    exec {writer}>&-
    wait "$pid"
    fail "$1: ended before Enter (status $?)"
    show_difference /dev/null "$folder/out"
    show_difference /dev/null "$folder/errors"
    return
  fi
  printf '%s' "$3" >&"$writer"
  exec {writer}>&-
  status=0
  wait "$pid" || status=$?
  check_report "$1" "$folder" 0 $((SECONDS - started + 1))
}

# check_static NAME FILE MACHINE: FILE is a static executable for MACHINE (as readelf names it):
# no dynamic section (so no NEEDED entry) and no program interpreter.
check_static() {
  local header dynamic segments
  header=$(readelf -h "$2")
  dynamic=$(readelf -d "$2")
  segments=$(readelf -l "$2")
  if ! grep -q "Machine: *$3\$" <<< "$header"; then
    fail "$1: not an executable for $3: $(grep Machine: <<< "$header")"
  elif ! grep -q 'Type: *EXEC ' <<< "$header"; then
    fail "$1: $(grep Type: <<< "$header" | tr -s ' '); expected a plain static executable (EXEC)"
  elif [[ $dynamic != *"There is no dynamic section in this file."* ]]; then
    fail "$1: has a dynamic section:"
    grep -E 'NEEDED|Shared' <<< "$dynamic" | sed 's/^/     /'
  elif grep -q INTERP <<< "$segments"; then
    fail "$1: asks for a program interpreter: $(grep 'interpreter' <<< "$segments")"
  else
    pass "$1: static $3 executable, no dynamic section, no program interpreter"
  fi
}

finish() {
  echo "$passed passed, $failed failed"
  ((failed == 0))
}
