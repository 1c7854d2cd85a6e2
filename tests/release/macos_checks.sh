# shellcheck shell=bash
# The checks of a macOS program's listings, which package_test.sh makes of the release's programs
# (no Mach-O program runs on this machine, so their files are read) and macos_checks_test.sh of
# stand-in listings (sourced, not run). Each takes a name for its message and the listing as a
# tool printed it, and calls pass or fail (dialogue.sh's, or the test's).

# check_links_libsystem_alone NAME LISTING: LISTING, llvm-objdump-14 --macho --dylibs-used's of
# one architecture's code, names /usr/lib/libSystem.B.dylib and no other library.
check_links_libsystem_alone() {
  local dylibs
  dylibs=$(sed -n 's/^[[:space:]]*\([^ ]*\) (compatibility version.*/\1/p' <<< "$2" | tr '\n' ' ')
  if [[ $dylibs == "/usr/lib/libSystem.B.dylib " ]]; then
    pass "$1: links /usr/lib/libSystem.B.dylib alone"
  else
    fail "$1: links $dylibs; expected /usr/lib/libSystem.B.dylib alone"
  fi
}

# check_imports_no_rand NAME LISTING: LISTING, llvm-nm-14 -u's of one architecture's code, holds
# symbols and neither _rand nor _srand (Mach-O puts an underscore before every C name): the
# program draws the project's copy of glibc's generator, the Linux work, and not macOS's.
check_imports_no_rand() {
  local symbols drawn
  symbols=$(grep -v -e '^$' -e ':$' <<< "$2")
  drawn=$(grep -xE '_s?rand' <<< "$symbols" | xargs)
  if [[ -z $symbols ]]; then
    fail "$1: llvm-nm-14 -u lists no imported symbol"
  elif [[ -n $drawn ]]; then
    fail "$1: imports $drawn: it draws macOS's generator, not the Linux work"
  else
    pass "$1: imports neither _rand nor _srand ($(wc -l <<< "$symbols") symbols imported)"
  fi
}
