#!/usr/bin/env bash
# Tests of tests/emulation/binfmt_run.sh: binfmt_run_test.sh TRACE_PROGRAM EMULATOR
#
# TRACE_PROGRAM is a static aarch64 pendrox-trace, EMULATOR the static qemu-aarch64
# (tests/emulation/fetch_qemu.sh). Checked, each on a line of its own:
# - through the tool, pendrox-trace --verify starts its runs' processes from its own file (a
#   foreign program starting itself), in the current folder and in a root that holds only the
#   program and an instance; a record made there names qemu as the emulator;
# - the command's standard input, output and status pass through;
# - run by a user other than root (where this test runs as root), the same;
# - outside, afterwards, the same program cannot start (status 126, Exec format error), and this
#   machine's binfmt_misc is as it was: nothing leaked;
# - refusals, each made by the kernel inside a user namespace of the test's own: no user
#   namespace may be made, and a /proc masked as in a container (the PID namespace's /proc is
#   refused): status 77 and the reason on one line, and under CI=true status 1.
# Ends with the count of passed and failed checks. Where the tool itself is refused here, prints
# its reason and ends with its status (77, or 1 under CI=true).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/release/dialogue.sh
source "$root/tests/release/dialogue.sh"

if (($# != 2)); then
  echo "usage: binfmt_run_test.sh TRACE_PROGRAM EMULATOR" >&2
  exit 2
fi
program=$(realpath "$1")
emulator=$(realpath "$2")
tool=$here/binfmt_run.sh

# pendrox-trace --verify on this tiny instance runs its first run in a process of its own, then
# finds the trace's first line unlike the reference's: status 1, after the run's line.
tiny_folder() {
  local folder
  folder=$(new_folder "$TINY_INSTANCE")
  chmod 755 "$folder"
  echo "$folder"
}
run_line='^run 1 of 2: wall-clock [0-9.]* s, CPU [0-9.]* s; pendrox would print'
differs='not verified: line 1 of the trace differs from the glibc reference'

# check_verified_run NAME FOLDER STATUS: the output of --verify --runs 2 in FOLDER/out.
check_verified_run() {
  if [[ $3 == 77 ]]; then
    fail "$1: refused: $(cat "$2/errors")"
  elif [[ $3 != 1 ]] || ! grep -q "$run_line" "$2/out" || ! grep -qx "$differs" "$2/out"; then
    fail "$1: status $3; expected 1, a run of its own process and the first differing line:"
    cat "$2/out" "$2/errors" | head -20 | sed 's/^/     /'
  else
    pass "$1: its run started from its own file ($(grep -o 'run 1 of 2: [^;]*' "$2/out"))"
  fi
}

binfmt_before=$(ls -A /proc/sys/fs/binfmt_misc 2> /dev/null)

# A foreign program that starts itself, in the current folder; its record names the emulator.
folder=$(tiny_folder)
(cd "$folder" && "$tool" --emulator "$emulator" -- "$program" --verify --runs 2 \
  --record record.json < /dev/null > out 2> errors)
status=$?
if [[ $status == 77 || ($status == 1 && $(cat "$folder/errors") == "binfmt_run: refused: "*) ]]
then
  cat "$folder/errors"
  exit "$status"
fi
check_verified_run "pendrox-trace --verify --runs 2 through binfmt_run.sh" "$folder" "$status"
emulator_named=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["platform"]["emulator"])' \
  "$folder/record.json" 2>&1)
if [[ $emulator_named == "user-mode emulator (x86_64 processor)" ]]; then
  pass "its record names the emulator: $emulator_named"
else
  fail "its record names the emulator '$emulator_named'; expected user-mode emulator (x86_64 processor)"
fi

# The same in a root that holds only the program and the instance (the emulator is opened when
# registered, so it need not be there).
folder=$(tiny_folder)
mkdir "$folder/root"
cp "$program" "$folder/root/pendrox-trace"
cp "$folder/benchmarkinput.ttp" "$folder/root/"
"$tool" --emulator "$emulator" --root "$folder/root" -- /pendrox-trace --verify --runs 2 \
  < /dev/null > "$folder/out" 2> "$folder/errors"
check_verified_run "--root: pendrox-trace --verify --runs 2 in a root of its own" "$folder" $?

# Standard input, output and status.
output=$(printf 'piped\n' | "$tool" --emulator "$emulator" -- sh -c 'cat; exit 7' 2>&1)
status=$?
if [[ $output == piped && $status == 7 ]]; then
  pass "the command's standard input, output and status 7 pass through"
else
  fail "the command gave '$output', status $status; expected 'piped', status 7"
fi

# Another user than root: that user is root in the namespace.
if ((EUID == 0)) && command -v setpriv > /dev/null; then
  chmod 755 "$WORK"
  folder=$(tiny_folder)
  cp "$program" "$folder/pendrox-trace"
  cp "$emulator" "$folder/qemu-aarch64-static"
  (cd "$folder" && setpriv --reuid=65534 --regid=65534 --clear-groups "$tool" --emulator \
    "$folder/qemu-aarch64-static" -- "$folder/pendrox-trace" --verify --runs 2 < /dev/null \
    > out 2> errors)
  check_verified_run "run by user 65534: pendrox-trace --verify --runs 2" "$folder" $?
else
  echo "not run: the check as another user than root (needs root and setpriv)"
fi

# Nothing leaked: outside, the program cannot start, and binfmt_misc is as it was.
if grep -lqx 'magic 7f454c460201010000000000000000000200b700' \
  /proc/sys/fs/binfmt_misc/* 2> /dev/null; then
  echo "not run: the check that nothing leaked (this machine's own binfmt_misc starts aarch64" \
    "programs)"
else
  output=$("$program" --version 2>&1)
  status=$?
  if [[ $status == 126 && $output == *"Exec format error"* ]]; then
    pass "outside, afterwards, the aarch64 program cannot start: status 126, Exec format error"
  else
    fail "outside, the aarch64 program gave status $status: $output"
  fi
fi
if [[ $(ls -A /proc/sys/fs/binfmt_misc 2> /dev/null) == "$binfmt_before" ]]; then
  pass "this machine's /proc/sys/fs/binfmt_misc holds what it held before: ${binfmt_before:-nothing}"
else
  fail "this machine's /proc/sys/fs/binfmt_misc changed: $(ls -A /proc/sys/fs/binfmt_misc)"
fi

# Refusals. Each case: its name, the set-up in a user namespace of the test's own, CI's value,
# the status and the refusal's line (a pattern) expected.
refusals=(
  "no user namespace may be made|echo 0 > /proc/sys/user/max_user_namespaces||77|\
binfmt_run: refused: the namespaces cannot be made: unshare: unshare failed: No space left on device"
  "a /proc masked as in a container|mount -t tmpfs masked /proc/sys||77|\
binfmt_run: refused: the PID namespace's own /proc cannot be mounted on /proc: mount: /proc: *"
  "no user namespace may be made, under CI=true|echo 0 > /proc/sys/user/max_user_namespaces|true|1|\
binfmt_run: refused: the namespaces cannot be made: * (CI=true: a refusal fails)"
)
for case in "${refusals[@]}"; do
  IFS='|' read -r name setup ci expected_status expected_line <<< "$case"
  output=$(unshare --map-root-user --mount -- sh -c "$setup && exec env CI=\"\$0\" \"\$@\"" \
    "$ci" "$tool" --emulator "$emulator" -- "$program" --version 2>&1)
  status=$?
  # shellcheck disable=SC2053 # the expected line is a pattern
  if [[ $status == "$expected_status" && $output == $expected_line && $output != *$'\n'* ]]; then
    pass "refused: $name: status $status, '$output'"
  else
    fail "refused: $name: status $status, '$output'; expected status $expected_status and one line \
'$expected_line'"
  fi
done

finish
