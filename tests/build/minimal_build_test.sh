#!/usr/bin/env bash
# `make run`, then `make build`, with only a compiler, CMake and make at hand:
# minimal_build_test.sh SOURCE_DIR WORK_DIR
#
# GoogleTest is hidden from CMake and Ninja from the search path (a folder of links to every
# program of /usr/bin but ninja), so the Makefile must fall back to CMake's default generator.
# `make run` builds pendrox alone and starts it; `make build` then builds the tools, leaves the
# unit tests out, saying so once, and the test that stands in for them fails with what to install.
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

# make run answers n here: pendrox refuses, and make reports its status 1.
printf 'n\n' | PATH=$work/bin make -C "$source_dir" run BUILD_DIR="$work/build" \
  CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$work/run.log" 2>&1
[[ -x $work/build/pendrox ]] || fail "make run did not build pendrox"
for built in pendrox-trace pendrox-instance tests/pendrox_tests; do
  [[ -e $work/build/$built ]] && fail "make run built $built too"
done
grep -q "You did not press 'y' or 'Y'. Exiting..." "$work/run.log" ||
  fail "the pendrox that make run started did not refuse an answer n"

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
placeholder=$(cd "$work/build" && ctest -R GoogleTest --output-on-failure 2>&1)
status=$?
[[ $status != 0 && $placeholder == *"GoogleTest.not_found_install_libgtest-dev"* ]] ||
  fail "no failing test tells make test that GoogleTest is missing (ctest status $status)"
[[ $placeholder == *"apt-get install libgtest-dev) and run make test again"* ]] ||
  fail "the failing test does not say what to install: $placeholder"

# The program built this way starts and answers as usual.
output=$(cd "$source_dir/data" && printf 'n\n' | "$work/build/pendrox")
status=$?
[[ $status == 1 && $output == *"You did not press 'y' or 'Y'. Exiting..." ]] ||
  fail "pendrox did not refuse an answer n (status $status)"

if ((failures > 0)); then
  echo "$failures check(s) failed; the build's output is in $work/build.log"
  exit 1
fi
echo "make run built pendrox alone; make build with Unix Makefiles and without GoogleTest built"\
  "pendrox-trace and pendrox-instance"
