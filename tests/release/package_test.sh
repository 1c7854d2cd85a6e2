#!/usr/bin/env bash
# Tests of the release archives that `make package` builds: package_test.sh PACKAGE_DIR
#
# Each archive holds one folder with exactly the program, the shipped instance and README.txt.
# Unpacked into a temporary folder, the program runs there on the shipped instance with piped
# input (the Windows one under Wine) and reports a multiple of its factor.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/release/dialogue.sh
source "$here/dialogue.sh"

package_dir=$(realpath "$1")
version=$(sed -n 's/^project(pendrox VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# unpack ARCHIVE: unpacks into a fresh folder and prints the path of the folder inside.
unpack() {
  local folder
  folder=$(mktemp -d "$WORK/unpacked.XXXXXX")
  (cd "$folder" && cmake -E tar xf "$1") || return 1
  echo "$folder/$(basename "$1" | sed 's/\.tar\.gz$//; s/\.zip$//')"
}

# check_contents NAME FOLDER PROGRAM_FILE: the unpacked FOLDER holds exactly the program, the
# shipped instance and README.txt, and is the only thing in the archive.
check_contents() {
  local name listed expected
  name=$(basename "$2")
  listed=$(cd "$2/.." && find . -type f | sort | tr '\n' ' ')
  expected="./$name/README.txt ./$name/benchmarkinput.ttp ./$name/$3 "
  if [[ $listed == "$expected" ]]; then
    pass "$1: holds $3, benchmarkinput.ttp and README.txt"
  else
    fail "$1: holds $listed; expected $expected"
  fi
  if cmp -s "$2/benchmarkinput.ttp" "$root/data/benchmarkinput.ttp"; then
    pass "$1: benchmarkinput.ttp is data/benchmarkinput.ttp"
  else
    fail "$1: benchmarkinput.ttp differs from data/benchmarkinput.ttp"
  fi
}

# check_readme NAME FOLDER: README.txt states the factor and has the platform's line ends.
check_readme() {
  local readme=$2/README.txt lines crlf_lines expected_crlf_lines=0
  lines=$(wc -l < "$readme")
  crlf_lines=$(grep -c $'\r$' "$readme")
  [[ $LINE_END == $'\r\n' ]] && expected_crlf_lines=$lines
  if ! grep -q "multiplied by $FACTOR" "$readme"; then
    fail "$1: README.txt does not state the factor $FACTOR"
  elif ((crlf_lines != expected_crlf_lines)); then
    fail "$1: README.txt has $crlf_lines of $lines lines ending in CR LF"
  else
    pass "$1: README.txt states the factor $FACTOR, with the platform's line ends"
  fi
}

# check_package ARCHIVE_FILE PROGRAM_FILE: the contents, then a full run where it is unpacked;
# leaves the folder in $unpacked. PROGRAM_PREFIX, LINE_END and FACTOR describe the platform.
check_package() {
  local archive=$package_dir/$1
  unpacked=
  if [[ ! -f $archive ]]; then
    fail "$1: not found in $package_dir"
    return
  fi
  unpacked=$(unpack "$archive")
  check_contents "$1" "$unpacked" "$2"
  check_readme "$1" "$unpacked"
  PROGRAM=("${PROGRAM_PREFIX[@]}" "$unpacked/$2")
  check_full_run "$1: a full run on the shipped instance" "$unpacked" "y$LINE_END$LINE_END" 0
}

PROGRAM_PREFIX=()
LINE_END=$'\n'
FACTOR=12
check_package "pendrox-$version-linux-x86_64.tar.gz" pendrox

PROGRAM_PREFIX=("$root/cmake/wine-run")
LINE_END=$'\r\n'
FACTOR=13
check_package "pendrox-$version-windows-x86_64.zip" pendrox.exe

# Only DLLs that every Windows has: the C++ and GCC runtimes are linked in.
imports=$(x86_64-w64-mingw32-objdump -p "$unpacked/pendrox.exe" | sed -n 's/.*DLL Name: //p' |
  sort | tr '\n' ' ')
if [[ $imports == "KERNEL32.dll msvcrt.dll " ]]; then
  pass "pendrox.exe imports only $imports"
else
  fail "pendrox.exe imports $imports; expected KERNEL32.dll msvcrt.dll only"
fi

finish
