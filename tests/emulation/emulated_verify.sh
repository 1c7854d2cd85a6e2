# shellcheck shell=bash
# The contestant's command for a static aarch64 pendrox-trace, run through binfmt_run.sh (sourced,
# after tests/release/dialogue.sh, whose pass and fail count the checks):
#
#   check_emulated_verify NAME PROGRAM FOLDER STATIC_EMULATOR [SUMS]
#
# runs PROGRAM --verify --runs 1 --record FOLDER/records/record.json in FOLDER (which holds the
# shipped instance) with no standard input, through tests/emulation/binfmt_run.sh, so that its
# run starts from the program's own file as on an aarch64 machine. Checked: status 0, nothing on
# standard error, the verified line of the shipped instance's fingerprint; the record names qemu
# as the emulator, is verified and does not count; the organisers' script (with --sums SUMS when
# given) marks it M (made under an emulator), not P, and gives the emulator as the reason. Under
# the emulator the one run takes about 65 s. Where binfmt_run.sh is refused, prints "skipped
# NAME: REASON" and returns 77 (under CI=true the refusal fails instead).

EMULATED_VERIFIED="verified: this build does the reference work (fingerprint 992274595)"
EMULATOR_NAME="user-mode emulator (x86_64 processor)"

check_emulated_verify() {
  local name=$1 program=$2 folder=$3 static_emulator=$4 sums=${5:-} status last record table
  local tool_root
  tool_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  mkdir -p "$folder/records"
  record=$folder/records/record.json
  (cd "$folder" && timeout 900 bash "$tool_root/tests/emulation/binfmt_run.sh" --emulator \
    "$static_emulator" -- "$program" --verify --runs 1 --record "$record" < /dev/null \
    > "$folder/out" 2> "$folder/errors")
  status=$?
  if [[ $status == 77 ]]; then
    echo "skipped $name: $(cat "$folder/errors")"
    return 77
  fi
  last=$(tail -n 1 "$folder/out")
  if [[ $(head -n 1 "$folder/errors") == "binfmt_run: refused: "* ]]; then
    fail "$name: $(cat "$folder/errors")"
    return 1
  elif [[ $status != 0 || $last != "$EMULATED_VERIFIED" || -s $folder/errors ]]; then
    fail "$name: status $status, last line '$last'; expected status 0, '$EMULATED_VERIFIED' and \
nothing on standard error"
    cat "$folder/out" "$folder/errors" | tail -n 20 | sed 's/^/     /'
    return 1
  fi
  pass "$name: through binfmt_run.sh: $last ($(grep -o '^run 1 of 1: [^;]*' "$folder/out"))"
  if ! python3 - "$record" "$EMULATOR_NAME" << 'EOF'; then
import json, sys
record = json.load(open(sys.argv[1]))
got = (record["platform"]["emulator"], record["verified"], record["counts"], len(record["runs"]))
expected = (sys.argv[2], True, False, 1)
if got != expected:
    sys.exit("emulator, verified, counts, runs: %r; expected %r" % (got, expected))
EOF
    fail "$name: the record does not name the emulator, verified and not counting"
    return 1
  fi
  pass "$name: the record names '$EMULATOR_NAME', is verified, of one run, and does not count"
  table=$(python3 "$tool_root/tools/pendrox_records.py" ${sums:+--sums "$sums"} \
    "$folder/records" 2>&1)
  if grep -Eq '^ *[A-Z]*M[A-Z]* +record\.json +Linux +aarch64 ' <<< "$table" &&
    ! grep -Eq '^ *[A-Z]*P[A-Z]* +record\.json ' <<< "$table" &&
    grep -E '^ *record\.json: ' <<< "$table" |
    grep -qF "run under an emulator ($EMULATOR_NAME)"; then
    pass "$name: pendrox_records.py${sums:+ --sums} marks it M${sums:+, not P}: run under an emulator"
  else
    fail "$name: pendrox_records.py${sums:+ --sums} does not mark it M${sums:+ and not P} with the \
emulator as its reason:"
    printf '%s\n' "$table" | sed 's/^/     /'
    return 1
  fi
}
