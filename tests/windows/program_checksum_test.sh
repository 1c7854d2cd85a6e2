#!/usr/bin/env bash
# The Windows program names its own file by the checksum the host computes, under Wine:
# program_checksum_test.sh RUNNER TESTS_EXE
# ProgramChecksum.ProgramIsItsOwnFile in TESTS_EXE compares programSha256() (the module's file
# as GetModuleFileNameW names it, hashed by CNG) with sha256sum's on the host, which it takes
# from the environment; without it the test skips, which fails here.
set -uo pipefail
runner=$(realpath "$1")
tests_exe=$(realpath "$2")
expected=$(sha256sum "$tests_exe" | cut -c 1-64)
output=$(PENDROX_EXPECTED_PROGRAM_SHA256=$expected "$runner" "$tests_exe" \
  --gtest_filter='ProgramChecksum.*' 2>&1)
status=$?
echo "$output" | tr -d '\r'
if ((status != 0)); then
  echo "FAIL: status $status"
  exit 1
fi
if grep -q 'SKIPPED' <<< "$output" || ! grep -q 'OK \] ProgramChecksum.ProgramIsItsOwnFile' <<< "$output"; then
  echo "FAIL: ProgramChecksum.ProgramIsItsOwnFile did not compare with $expected"
  exit 1
fi
echo "ok: programSha256() under Wine is the host's sha256sum, $expected"
