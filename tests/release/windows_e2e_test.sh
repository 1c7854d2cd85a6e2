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

check_full_run "250-event clique, all 100 generations: 13 per second" \
  "$(new_folder "$(clique_instance)")" $'y\r\n\r\n' "$FACTOR"

finish
