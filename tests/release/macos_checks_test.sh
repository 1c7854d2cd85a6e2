#!/usr/bin/env bash
# The checks that make test-release makes of the macOS programs, which no test here can run, held
# to stand-ins: listings as llvm-objdump-14 --macho --dylibs-used and llvm-nm-14 -u print them
# (tests/release/macos_checks.sh), and a small signed Mach-O program with a byte changed in one
# page (tests/release/macho_signature_test.py). A listing that shows more than libSystem, or _rand
# or _srand, must fail; the release's own listings pass.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/release/macos_checks.sh
source "$here/macos_checks.sh"

passed=0
failed=0
verdict=
pass() { verdict="ok   $1"; }
fail() { verdict="FAIL $1"; }

# expect WANTED CHECK LISTING WHY: CHECK of LISTING passes (WANTED ok) or fails (WANTED FAIL).
expect() {
  "$2" "stand-in" "$3"
  if [[ ${verdict:0:4} == "$1"* ]]; then
    echo "ok   $4: $verdict"
    passed=$((passed + 1))
  else
    echo "FAIL $4: expected $1, the check said: $verdict"
    failed=$((failed + 1))
  fi
}

tab=$'\t'
libsystem="$tab/usr/lib/libSystem.B.dylib (compatibility version 1.0.0, current version 1292.100.5)"
libcxx="$tab/usr/lib/libc++.1.dylib (compatibility version 1.0.0, current version 1500.65.0)"
foundation="$tab/System/Library/Frameworks/Foundation.framework/Versions/C/Foundation \
(compatibility version 300.0.0, current version 2048.1.101)"
expect ok check_links_libsystem_alone "pendrox-trace:
$libsystem" "libSystem alone, as the release links it"
expect FAIL check_links_libsystem_alone "pendrox-trace:
$libsystem
$libcxx" "libSystem and libc++ after it"
expect FAIL check_links_libsystem_alone "pendrox-trace:
$foundation
$libsystem" "a framework before libSystem"
expect FAIL check_links_libsystem_alone "pendrox-trace:
$libcxx" "libc++ alone"
expect FAIL check_links_libsystem_alone "pendrox-trace:" "no library"
expect FAIL check_links_libsystem_alone "" "no listing (llvm-objdump-14 failed)"

imports=$'_CC_SHA256_Final\n_CC_SHA256_Init\n_CC_SHA256_Update\n__NSGetExecutablePath\n_exit
_host_statistics\n_mach_host_self\n_sysctlbyname\ndyld_stub_binder'
expect ok check_imports_no_rand "$imports" "the release's imports"
expect ok check_imports_no_rand $'\npendrox (for architecture arm64):\n'"$imports" \
  "the release's imports under llvm-nm-14's heading of an architecture"
expect ok check_imports_no_rand "$imports"$'\n_random\n_srandom\n_arc4random' \
  "random, srandom and arc4random, which are not the C library's rand"
expect FAIL check_imports_no_rand "$imports"$'\n_rand' "_rand imported"
expect FAIL check_imports_no_rand $'_srand\n'"$imports" "_srand imported"
expect FAIL check_imports_no_rand "$imports"$'\n_rand\n_srand' "_rand and _srand imported"
expect FAIL check_imports_no_rand "" "no imported symbol (llvm-nm-14 failed)"

echo "$passed passed, $failed failed"
((failed == 0))
