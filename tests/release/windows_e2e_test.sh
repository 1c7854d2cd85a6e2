#!/usr/bin/env bash
# End-to-end tests of the Windows build under Wine: windows_e2e_test.sh RUNNER PENDROX_EXE
#
# The program writes its texts through text-mode standard output, which turns every "\n" into
# "\r\n": the expected bytes are the program's texts with exactly that change. Input is piped
# with Windows line ends ("\r\n", as the console gives them) unless a case says otherwise.
set -uo pipefail
# shellcheck source=tests/release/dialogue.sh
source "$(dirname "$0")/dialogue.sh"

PROGRAM=("$(realpath "$1")" "$(realpath "$2")")
LINE_END=$'\r\n'
FACTOR=13

check_usage "an argument gives the banner, then the usage line" $'y\r\n'

refusals=(
  "n" $'n\r\n'
  "no" $'no\r\n'
  "end of input" ''
  "blank lines, then end of input" $'\r\n  \r\n'
  "a word starting with something else" $'ok y\r\n'
)
for ((i = 0; i < ${#refusals[@]}; i += 2)); do
  check_refused "refused: ${refusals[i]}" "${refusals[i + 1]}"
done

check_missing_file "no benchmarkinput.ttp in the folder" $'y\r\n'

accepted=(
  "y" $'y\r\n\r\n'
  "Y" $'Y\r\n\r\n'
  "y with Unix line ends" $'y\n\n'
  "blank lines first" $'\r\n \t\r\ny\r\n\r\n'
  "yes" $'yes\r\n'
)
for ((i = 0; i < ${#accepted[@]}; i += 2)); do
  check_full_run "tiny instance, answer ${accepted[i]}" "$(new_folder "$TINY_INSTANCE")" \
    "${accepted[i + 1]}" 0
done

check_waits_for_enter "the report stays until Enter" $'y\r\n' $'\r\n'
check_waits_for_enter "after yes, the report stays until Enter" $'yes\r\n' $'\r\n'

check_full_run "250-event clique, all 100 generations: 13 per second" \
  "$(new_folder "$(clique_instance)")" $'y\r\n\r\n' "$FACTOR"

# check_stopped_at_once NAME INSTANCE MESSAGE: the instance is refused with MESSAGE before any
# matrix is made, within a few seconds (the time Wine takes to start the program).
check_stopped_at_once() {
  local folder started=$SECONDS
  folder=$(new_folder "$2")
  run "$folder" $'y\r\n'
  if ((SECONDS - started > 5)); then
    fail "$1: took $((SECONDS - started)) seconds"
    return
  fi
  check_output "$1" "$folder" "$BANNER$QUESTION$WAIT_LINE$3"$'\n' 1
}

values_error() {
  echo "Error in instance file 'benchmarkinput.ttp': the header asks for $1 $2 values, but the \
file holds at most $3"
}
short_files=(
  "rooms" $'1 47721858 0 0\r\n1\r\n' "$(values_error 47721858 'room size' 1)"
  "students" $'1 1 0 2147483647\r\n1\r\n' "$(values_error 2147483647 attendance 0)"
  "features" $'1 1 2147483647 0\r\n10\r\n' "$(values_error 2147483647 'room feature' 1)"
  "events" $'100000000 1 3 0\r\n1\r\n1 0 1\r\n' "$(values_error 300000000 'event feature' 0)"
)
for ((i = 0; i < ${#short_files[@]}; i += 3)); do
  check_stopped_at_once "a file too short for its header: ${short_files[i]}" \
    "${short_files[i + 1]}" "${short_files[i + 2]}"
done

# 200000 events that nobody attends, in one room: 38164 MiB of matrices. Wine reports the host's
# physical memory.
machine_mib=$(($(getconf _PHYS_PAGES) * $(getconf PAGE_SIZE) / 1048576))
if ((machine_mib < 38164)); then
  check_stopped_at_once "200000 events: more matrices than memory" $'200000 1 0 0\r\n1\r\n' \
    "Error - the instance needs 38164 MiB of matrices, but this machine has $machine_mib MiB of \
memory"
fi

finish
