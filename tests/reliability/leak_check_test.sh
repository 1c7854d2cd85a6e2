#!/usr/bin/env bash
# The outcomes of leak_check.sh, each with a stand-in valgrind first on the search path: a
# valgrind that cannot start programs (as in a chroot without /proc) and a missing one skip the
# check (status 77) with a message; a valgrind that reports a block not freed fails it (status 1);
# a clean report passes it. No real valgrind runs, so this takes well under a second.
# usage: leak_check_test.sh
set -uo pipefail
script=$(dirname "$(realpath "$0")")/leak_check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The search path of each case: the programs leak_check.sh uses, and the case's valgrind.
make_path() {
  local dir=$work/$1
  mkdir -p "$dir"
  for program in bash cat grep head mktemp rm true; do
    ln -s "$(type -P "$program")" "$dir/$program"
  done
  echo "$dir"
}

# A stand-in valgrind: the body runs with the arguments; the log file is the --log-file= one.
make_valgrind() {
  local dir body=$2
  dir=$(make_path "$1")
  cat > "$dir/valgrind" <<EOF
#!$(type -P bash)
log=/dev/null
for argument in "\$@"; do
  [[ \$argument == --log-file=* ]] && log=\${argument#--log-file=}
done
$body
EOF
  chmod +x "$dir/valgrind"
  echo "$dir"
}

failures=0
# check NAME PATH EXPECTED_STATUS EXPECTED_FIRST_LINE
check() {
  local output status=0
  output=$(PATH=$2 "$(type -P bash)" "$script" /no/program /no/instance 2>&1) || status=$?
  if ((status != $3)) || [[ $(head -n 1 <<< "$output") != "$4" ]]; then
    echo "FAIL: $1: status $status (expected $3), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

check "valgrind cannot start programs" "$(make_valgrind no-proc \
  'echo "valgrind: fatal error at startup: /proc is not mounted" >&2; exit 1')" 77 \
  "valgrind cannot run programs here, so the leak check is skipped; it said:"
check "no valgrind" "$(make_path missing)" 77 \
  "valgrind not found: the leak check is skipped (apt-get install valgrind)"
check "a block not freed" "$(make_valgrind leak \
  'echo "definitely lost: 8 bytes in 1 blocks" > "$log"; [[ $log == /dev/null ]] || exit 66')" 1 \
  "the short workload under valgrind ended with status 66; its report:"
check "every block freed" "$(make_valgrind clean \
  'echo "All heap blocks were freed -- no leaks are possible" > "$log"')" 0 \
  "the short workload under valgrind: all heap blocks freed, no error"

if ((failures > 0)); then
  exit 1
fi
echo "leak_check.sh: every case as expected"
