#!/usr/bin/env bash
# Builds the programs as `make run` does with only a compiler, CMake and make at hand:
# minimal_build_test.sh SOURCE_DIR WORK_DIR
#
# GoogleTest is hidden from CMake and Ninja from the search path (a folder of links to every
# program of /usr/bin but ninja), so the Makefile must fall back to CMake's default generator and
# the build must leave the unit tests out, saying so once.
set -uo pipefail

source_dir=$(realpath "$1")
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
for program in /usr/bin/*; do
  [[ $(basename "$program") == ninja ]] || ln -s "$program" "$work/bin/"
done
# The outer make's settings (as when this runs under `make test`) must not reach the inner one.
unset MAKEFLAGS MFLAGS MAKELEVEL GENERATOR

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

PATH=$work/bin make -C "$source_dir" build BUILD_DIR="$work/build" \
  CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$work/build.log" 2>&1
status=$?
if ((status != 0)); then
  tail -n 30 "$work/build.log"
  fail "make build ended with status $status"
fi

PATH=$work/bin command -v ninja > /dev/null && fail "ninja is still on the search path"
grep -qx 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' "$work/build/CMakeCache.txt" ||
  fail "the build folder was not configured for Unix Makefiles"
notes=$(grep -c 'GoogleTest not found: the unit tests are not built' "$work/build.log")
[[ $notes == 1 ]] || fail "the note on GoogleTest was printed $notes times, not once"
for program in pendrox pendrox-trace pendrox-instance; do
  [[ -x $work/build/$program ]] || fail "$program was not built"
done
[[ -e $work/build/tests/pendrox_tests ]] && fail "the unit tests were built without GoogleTest"
tests=$(cd "$work/build" && ctest -N)
[[ $tests == *"GoogleTest.not_found_install_libgtest-dev"* ]] ||
  fail "no failing test tells make test that GoogleTest is missing"

# The program built this way starts and answers as usual.
output=$(cd "$source_dir/data" && printf 'n\n' | "$work/build/pendrox")
status=$?
[[ $status == 1 && $output == *"You did not press 'y' or 'Y'. Exiting..." ]] ||
  fail "pendrox did not refuse an answer n (status $status)"

if ((failures > 0)); then
  echo "$failures check(s) failed; the build's output is in $work/build.log"
  exit 1
fi
echo "built with Unix Makefiles and without GoogleTest: pendrox, pendrox-trace, pendrox-instance"
