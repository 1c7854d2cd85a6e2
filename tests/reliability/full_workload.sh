#!/usr/bin/env bash
# Runs the full pendrox workload once on INSTANCE, in a temporary folder with the answers piped in,
# and fails unless pendrox reports the allowed time and ends with status 0. The command may put a
# checker in front of the program, e.g. valgrind.
# usage: full_workload.sh INSTANCE COMMAND...
set -euo pipefail
instance=$(realpath "$1")
shift
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$instance" "$folder/benchmarkinput.ttp"
cd "$folder"

status=0
printf 'y\n\n' | "$@" > out || status=$?
if [ "$status" -ne 0 ] || ! grep -q 'You are allowed to run your algorithm for [0-9]* seconds' out
then
  echo "full workload on $instance failed with status $status; its output:"
  cat out
  exit 1
fi
echo "full workload on $instance: status 0, $(grep -o 'allowed to run .* seconds' out)"
