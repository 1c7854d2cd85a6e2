#!/usr/bin/env bash
# The programs that the cross compiler builds for Linux on musl (make test-portable):
#   musl_test.sh BUILD_DIR MACHINE [EMULATOR [STATIC_EMULATOR]]
# BUILD_DIR holds pendrox and pendrox-trace built with cmake/zig.cmake for a musl target: static
# programs with the project's copy of glibc's generator (musl is neither glibc nor Microsoft's C
# runtime), the compiler, libc++ and generator that the macOS programs use. MACHINE is readelf's
# name of their architecture; EMULATOR (qemu-aarch64) runs them when this machine cannot, and
# STATIC_EMULATOR (the static qemu-aarch64 of make emulator) where a program starts its own file,
# through tests/emulation/binfmt_run.sh. Checked, each on a line of its own:
# - what `file` says of each program, and that each is static with no program interpreter;
# - pendrox-trace --version names the copy of glibc's generator and the glibc reference;
# - pendrox-trace prints every glibc golden trace of tests/golden byte for byte, with the options
#   its name gives (tests/microsoft_rand/trace_test.sh), but for the shipped instance's:
# - the shipped instance through --verify: verified, fingerprint 992274595, status 0
#   (tests/portable/verify_test.sh). Under the emulator its runs start the program's own file,
#   which this machine hands to an emulator only through binfmt_misc: there the contestant's
#   command, --verify --runs 1 --record, runs through binfmt_run.sh
#   (tests/emulation/emulated_verify.sh: verified, the record naming qemu and not counting).
#   Where that is refused (a developer's run only: under CI=true it fails), or without
#   STATIC_EMULATOR and an entry of this machine's binfmt_misc, the shipped instance's golden
#   trace is compared instead, as --verify compares it;
# - pendrox's dialogue with piped input (tests/release/dialogue.sh): the usage line, a refusal, a
#   missing instance, the wait for Enter, and a full run reporting a multiple of the Linux
#   factor 12: natively of an 80-event clique (at least a second, so at least 12), under the
#   emulator of the tiny instance.
# Under the emulator the audit of rooms22223 is left out (see below). Ends with the count of
# passed and failed checks and status 0 when none failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
golden=$root/tests/golden
# shellcheck source=tests/release/dialogue.sh
source "$root/tests/release/dialogue.sh"
# shellcheck source=tests/golden/trace_options.sh
source "$golden/trace_options.sh"
# shellcheck source=tests/emulation/emulated_verify.sh
source "$root/tests/emulation/emulated_verify.sh"

if (($# < 2 || $# > 4)); then
  echo "usage: musl_test.sh BUILD_DIR MACHINE [EMULATOR [STATIC_EMULATOR]]" >&2
  exit 2
fi
build_dir=$(realpath "$1")
machine=$2
emulator=${3:-}
static_emulator=${4:-}
# Under qemu-aarch64 the audit of rooms22223.200480.g1 (one event, 22223 rooms) takes 124 s, two
# thirds of the whole emulated run; natively on musl 15 s. It is integer and memory work, none of it
# depending on the architecture, and the native musl run checks it with the same C library.
slow_under_emulator=rooms22223.200480.g1.trace

# The command that starts a program, and a script that does the same for trace_test.sh and
# verify_test.sh, which take a program's path.
command_of() {
  if [[ -n $emulator ]]; then
    printf '%s\n' "$emulator" "$build_dir/$1"
  else
    printf '%s\n' "$build_dir/$1"
  fi
}
started=$WORK/started
mkdir "$started"
printf '#!/bin/sh\nexec %s "$@"\n' "$(command_of pendrox-trace | sed "s/.*/'&'/" | tr '\n' ' ')" \
  > "$started/pendrox-trace"
chmod +x "$started/pendrox-trace"

# A failed check's details, under its line.
indented() { sed 's/^/     /'; }

# The checks of one program file: what file says of it, and that it is static.
check_file() {
  echo "file: $(cd "$build_dir" && file "$1")"
  check_static "$1" "$build_dir/$1" "$machine"
}

check_version() {
  local version
  version=$("$started/pendrox-trace" --version 2>&1)
  if grep -qx "generator: the project's copy of glibc's generator" <<< "$version" &&
    grep -qx "reference: glibc" <<< "$version"; then
    pass "pendrox-trace --version: the project's copy of glibc's generator, the glibc reference"
  else
    fail "pendrox-trace --version does not name the copy of glibc's generator and the glibc reference:"
    indented <<< "$version"
  fi
}

# check_golden TRACE [OPTIONS...]: pendrox-trace prints tests/golden/TRACE, then its elapsed line.
check_golden() {
  local trace=$1 output
  shift
  if output=$(bash "$root/tests/microsoft_rand/trace_test.sh" "$started/pendrox-trace" \
    "$golden/$trace" "$@" 2>&1); then
    pass "pendrox-trace ${*/#"$root/"/} prints tests/golden/$trace"
  else
    fail "pendrox-trace ${*/#"$root/"/} does not print tests/golden/$trace:"
    indented <<< "$output" | head -20
  fi
}

check_goldens() {
  local path trace options
  for path in "$golden"/*.trace; do
    trace=${path##*/}
    [[ $trace == *.windows.trace || $trace == benchmarkinput.trace ]] && continue
    if [[ -n $emulator && " $slow_under_emulator " == *" $trace "* ]]; then
      echo "left out under $emulator: tests/golden/$trace (checked natively on musl)"
      continue
    fi
    options=$(golden_trace_options "$trace" "$golden") || {
      fail "tests/golden/$trace: no options can be read from the name"
      continue
    }
    # Word splitting of the options is intended: the golden paths hold no blanks.
    # shellcheck disable=SC2086
    check_golden "$trace" $options
  done
}

check_shipped_instance() {
  local output folder
  if [[ -n $emulator && -n $static_emulator ]]; then
    folder=$(new_folder "")
    cp "$root/data/benchmarkinput.ttp" "$folder/"
    check_emulated_verify "pendrox-trace --verify --runs 1 --record" "$build_dir/pendrox-trace" \
      "$folder" "$static_emulator"
    [[ $? == 77 ]] || return
    check_golden benchmarkinput.trace "$root/data/benchmarkinput.ttp"
    return
  fi
  if [[ -n $emulator ]] && ! binfmt_runs_emulated; then
    echo "--verify left out under $emulator: its runs start the program's own file, which this" \
      "machine runs only through binfmt_misc (none registered for it)"
    check_golden benchmarkinput.trace "$root/data/benchmarkinput.ttp"
    return
  fi
  if output=$(bash "$here/verify_test.sh" "$build_dir/pendrox-trace" \
    "$root/data/benchmarkinput.ttp" "$golden/benchmarkinput.trace" 2>&1); then
    pass "pendrox-trace --verify: $(grep '^verified: ' <<< "$output"), status 0"
  else
    fail "pendrox-trace --verify on the shipped instance:"
    indented <<< "$output" | tail -n 20
  fi
}

# Whether the kernel hands this architecture's programs to an emulator itself (binfmt_misc), so
# that a program started by path runs.
binfmt_runs_emulated() {
  local entry
  for entry in /proc/sys/fs/binfmt_misc/qemu-*; do
    [[ -f $entry ]] && grep -qx enabled "$entry" 2> /dev/null &&
      [[ ${entry##*/} == "${emulator##*/}" ]] && return 0
  done
  return 1
}

check_dialogue() {
  local folder
  mapfile -t PROGRAM < <(command_of pendrox)
  LINE_END=$'\n'
  FACTOR=12
  check_usage "pendrox: an argument gives the banner, then the usage line" $'y\n'
  check_refused "pendrox: the answer n is refused" $'n\n'
  check_missing_file "pendrox: no benchmarkinput.ttp in the folder" $'y\n'
  check_waits_for_enter "pendrox: waits with the report until Enter" $'y\n' $'\n'
  if [[ -n $emulator ]]; then
    check_full_run "pendrox: a full run on the tiny instance" "$(new_folder "$TINY_INSTANCE")" \
      $'y\n\n' 0
  else
    folder=$(new_folder "$(clique_instance 80)")
    check_full_run "pendrox: a full run on an 80-event clique, a multiple of 12" "$folder" \
      $'y\n\n' 12
  fi
}

echo "musl programs in ${build_dir#"$root"/}${emulator:+, under $emulator}"
check_file pendrox
check_file pendrox-trace
check_version
check_goldens
check_shipped_instance
check_dialogue
finish
