#!/usr/bin/env bash
# Tests of the release that `make release` builds: package_test.sh RELEASE_DIR [STATIC_EMULATOR]
#
# SHA256SUMS lists every archive and verifies with sha256sum -c; PROGRAMS.SHA256SUMS lists every
# program of every archive by its path once unpacked, and verifies where the five archives are
# unpacked side by side. Each archive holds one folder
# with exactly the program, pendrox-trace, the shipped instance and README.txt, owned by 0:0.
# The Linux programs are static executables with no program interpreter: the x86_64 pendrox runs
# in an empty root filesystem (chroot) and the aarch64 one under qemu-aarch64 without any ARM
# library. Unpacked into a temporary folder, each program runs there with piped input (the
# Windows one under Wine, the aarch64 one under qemu) and its output is checked byte for byte.
# With STATIC_EMULATOR (the static qemu-aarch64 of make emulator), the aarch64 pendrox-trace makes
# the contestant's record, --verify --runs 1 --record, through tests/emulation/binfmt_run.sh
# (its run starts the program's own file, which needs binfmt_misc), read by the organisers'
# script against PROGRAMS.SHA256SUMS (tests/emulation/emulated_verify.sh).
# The macOS and the ARM64 Windows programs cannot run on this machine: their files are read
# (llvm-objdump-14, llvm-nm-14, llvm-lipo-14, file) for their machine types, the libraries they
# link, the generator they draw from and, for Apple silicon, an intact code signature.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/release/dialogue.sh
source "$here/dialogue.sh"
# shellcheck source=tests/release/macos_checks.sh
source "$here/macos_checks.sh"
# shellcheck source=tests/emulation/emulated_verify.sh
source "$root/tests/emulation/emulated_verify.sh"

release_dir=$(realpath "$1")
static_emulator=${2:-}
version=$(sed -n 's/^project(pendrox VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
linux_x86_64=pendrox-$version-linux-x86_64.tar.gz
linux_aarch64=pendrox-$version-linux-aarch64.tar.gz
windows_x86_64=pendrox-$version-windows-x86_64.zip
windows_aarch64=pendrox-$version-windows-aarch64.zip
macos_universal=pendrox-$version-macos-universal.tar.gz
VERIFIED="verified: this build does the reference work (fingerprint 992274595)"

# The release folder holds the five archives, SHA256SUMS, which lists each of them once and
# verifies, and PROGRAMS.SHA256SUMS.
check_checksums() {
  local listed held
  local expected="$linux_aarch64 $linux_x86_64 $macos_universal $windows_aarch64 $windows_x86_64 "
  held=$(cd "$release_dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
  if [[ $held == "PROGRAMS.SHA256SUMS SHA256SUMS $expected" ]]; then
    pass "the release folder holds the five archives, SHA256SUMS and PROGRAMS.SHA256SUMS"
  else
    fail "the release folder holds $held; expected PROGRAMS.SHA256SUMS SHA256SUMS $expected"
  fi
  listed=$(sed -n 's/^[0-9a-f]\{64\}  //p' "$release_dir/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ')
  if [[ $listed == "$expected" && $(wc -l < "$release_dir/SHA256SUMS") == 5 ]]; then
    pass "SHA256SUMS has one line per archive"
  else
    fail "SHA256SUMS lists $listed; expected one line each for $expected"
    sed 's/^/     /' "$release_dir/SHA256SUMS"
  fi
  if (cd "$release_dir" && sha256sum -c --strict SHA256SUMS > "$WORK/sha256sum.out" 2>&1); then
    pass "sha256sum -c SHA256SUMS in the release folder"
  else
    fail "sha256sum -c SHA256SUMS in the release folder:"
    sed 's/^/     /' "$WORK/sha256sum.out"
  fi
}

# PROGRAMS.SHA256SUMS has one line for each program of each archive, named by its path once
# unpacked, and verifies with sha256sum -c where the five archives are unpacked side by side.
check_program_checksums() {
  local sums=$release_dir/PROGRAMS.SHA256SUMS folder listed expected archive platform
  expected=$(for platform in linux-aarch64 linux-x86_64 macos-universal; do
    printf "pendrox-$version-$platform/%s\n" pendrox pendrox-trace
  done
  for platform in windows-aarch64 windows-x86_64; do
    printf "pendrox-$version-$platform/%s\n" pendrox.exe pendrox-trace.exe
  done)
  expected=$(LC_ALL=C sort <<< "$expected" | tr '\n' ' ')
  listed=$(sed -n 's/^[0-9a-f]\{64\}  //p' "$sums" | LC_ALL=C sort | tr '\n' ' ')
  if [[ $listed == "$expected" && $(wc -l < "$sums") == 10 ]]; then
    pass "PROGRAMS.SHA256SUMS has one line per program of each archive"
  else
    fail "PROGRAMS.SHA256SUMS lists $listed; expected one line each for $expected"
    sed 's/^/     /' "$sums"
  fi
  folder=$(mktemp -d "$WORK/programs.XXXXXX")
  for archive in "$linux_x86_64" "$linux_aarch64" "$windows_x86_64" "$windows_aarch64" \
    "$macos_universal"; do
    (cd "$folder" && cmake -E tar xf "$release_dir/$archive") || fail "cannot unpack $archive"
  done
  if (cd "$folder" && sha256sum -c --strict "$sums" > "$WORK/programs.out" 2>&1); then
    pass "sha256sum -c PROGRAMS.SHA256SUMS where the archives are unpacked"
  else
    fail "sha256sum -c PROGRAMS.SHA256SUMS where the archives are unpacked:"
    sed 's/^/     /' "$WORK/programs.out"
  fi
}

# unpack ARCHIVE: unpacks into a fresh folder and prints the path of the folder inside.
unpack() {
  local folder
  folder=$(mktemp -d "$WORK/unpacked.XXXXXX")
  (cd "$folder" && cmake -E tar xf "$1") || return 1
  echo "$folder/$(basename "$1" | sed 's/\.tar\.gz$//; s/\.zip$//')"
}

# check_contents NAME FOLDER PROGRAM_FILE TRACE_FILE: the unpacked FOLDER holds exactly the
# program, pendrox-trace, the shipped instance and README.txt, and is the only thing in the
# archive.
check_contents() {
  local name listed expected
  name=$(basename "$2")
  listed=$(cd "$2/.." && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  expected=$(printf "./$name/%s\n" README.txt benchmarkinput.ttp "$3" "$4" | LC_ALL=C sort |
    tr '\n' ' ')
  if [[ $listed == "$expected" ]]; then
    pass "$1: holds $3, $4, benchmarkinput.ttp and README.txt"
  else
    fail "$1: holds $listed; expected $expected"
  fi
  if cmp -s "$2/benchmarkinput.ttp" "$root/data/benchmarkinput.ttp"; then
    pass "$1: benchmarkinput.ttp is data/benchmarkinput.ttp"
  else
    fail "$1: benchmarkinput.ttp differs from data/benchmarkinput.ttp"
  fi
}

# check_tar_entries NAME ARCHIVE PROGRAM_FILE TRACE_FILE: every entry belongs to 0:0; the folder
# and the programs have mode 755, the other files 644.
check_tar_entries() {
  local listing expected folder=${2%.tar.gz}
  listing=$(tar --numeric-owner -tvzf "$release_dir/$2" | awk '{print $1, $2, $6}')
  expected="drwxr-xr-x 0/0 $folder/
-rw-r--r-- 0/0 $folder/README.txt
-rw-r--r-- 0/0 $folder/benchmarkinput.ttp
-rwxr-xr-x 0/0 $folder/$3
-rwxr-xr-x 0/0 $folder/$4"
  expected=$(LC_ALL=C sort -k 3 <<< "$expected")
  if [[ $listing == "$expected" ]]; then
    pass "$1: entries in name order, owned by 0:0, modes 755 and 644"
  else
    fail "$1: entries (mode, owner, name) differ from the expected ones:"
    diff <(echo "$expected") <(echo "$listing") | sed 's/^/     /'
  fi
}

# check_readme NAME FOLDER TRACE_FILE CHECK_COMMAND: README.txt states the factor, tells how to
# check the download with CHECK_COMMAND and how to run TRACE_FILE --verify, and has the
# platform's line ends.
check_readme() {
  local readme=$2/README.txt lines crlf_lines expected_crlf_lines=0
  lines=$(wc -l < "$readme")
  crlf_lines=$(grep -c $'\r$' "$readme")
  [[ $LINE_END == $'\r\n' ]] && expected_crlf_lines=$lines
  if ! grep -q "multiplied by $FACTOR" "$readme"; then
    fail "$1: README.txt does not state the factor $FACTOR"
  elif ! grep -qF "$4" "$readme"; then
    fail "$1: README.txt does not tell to check the download with '$4'"
  elif ! grep -qF "$3 --verify" "$readme"; then
    fail "$1: README.txt does not tell how to run '$3 --verify'"
  elif ((crlf_lines != expected_crlf_lines)); then
    fail "$1: README.txt has $crlf_lines of $lines lines ending in CR LF"
  else
    pass "$1: README.txt states the factor $FACTOR, '$4' and '$3 --verify'; platform line ends"
  fi
}

# check_trace NAME GOLDEN: pendrox-trace (PROGRAM), run in a temporary folder on a golden
# instance, prints the golden trace of seed 7 and 25 generations, and then its elapsed line.
check_trace() {
  local folder
  folder=$(new_folder "$(cat "$root/tests/golden/$2.ttp")")
  run "$folder" "" --seed 7 --generations 25 benchmarkinput.ttp
  if [[ $status != 0 ]]; then
    fail "$1: exit status $status"
    show_difference /dev/null "$folder/errors"
  elif ! grep -q '^elapsed ' <(tail -n 1 "$folder/out"); then
    fail "$1: the last line is not the elapsed line"
  elif ! cmp -s <(head -n -1 "$folder/out") "$root/tests/golden/$2.7.trace"; then
    fail "$1: differs from tests/golden/$2.7.trace"
    show_difference "$root/tests/golden/$2.7.trace" <(head -n -1 "$folder/out")
  else
    pass "$1: prints tests/golden/$2.7.trace"
  fi
}

# check_verify NAME FOLDER: pendrox-trace --verify (PROGRAM), run in FOLDER beside the shipped instance,
# ends with the verified line for the shipped instance's fingerprint and status 0, and names the
# program a release build.
check_verify() {
  local last
  run "$2" "" --verify
  last=$(tail -n 1 "$2/out" | tr -d '\r')
  if [[ $status != 0 || $last != "$VERIFIED" ]]; then
    fail "$1: status $status, last line '$last'; expected status 0 and '$VERIFIED'"
    show_difference /dev/null "$2/out"
  elif ! grep -q '^build: pendrox-trace .*, Release, release build$' "$2/out"; then
    fail "$1: the build line does not name a release build"
    show_difference /dev/null "$2/out"
  else
    pass "$1: $last; a release build"
  fi
}

# check_sums NAME PROGRAM_FILE: a record made by the published PROGRAM_FILE passes
# tools/pendrox_records.py --sums PROGRAMS.SHA256SUMS, and one made by a changed copy of it (one
# byte appended: another file, the same work) is marked P, not a published program.
check_sums() {
  local folder records changed
  folder=$(new_folder "$(cat "$root/tests/golden/dense100.ttp")")
  records=$folder/records
  mkdir "$records"
  changed=$folder/changed-pendrox-trace
  cp "$2" "$changed" && printf '\n' >> "$changed"
  (cd "$folder" && "$2" --generations 2 --record "$records/published.json" benchmarkinput.ttp &&
    "$changed" --generations 2 --record "$records/changed.json" benchmarkinput.ttp) \
    > "$folder/runs.out" 2>&1 || fail "$1: a record could not be made"
  python3 "$root/tools/pendrox_records.py" --sums "$release_dir/PROGRAMS.SHA256SUMS" "$records" \
    > "$folder/table" 2> "$folder/errors"
  if ! grep -Eq '^ *[A-Z]*P[A-Z]* +changed\.json ' "$folder/table"; then
    fail "$1: the changed copy's record is not marked P"
    show_difference /dev/null "$folder/table"
  elif grep -Eq '^ *[A-Z]*P[A-Z]* +published\.json ' "$folder/table" ||
    ! grep -q 'published\.json' "$folder/table"; then
    fail "$1: the published program's record is marked P or missing"
    show_difference /dev/null "$folder/table"
  else
    pass "$1: the published program's record passes, a changed copy's is marked P"
  fi
}

# check_in_empty_root NAME PROGRAM_FILE: PROGRAM_FILE runs in a root filesystem that holds only
# itself and an instance (an 80-event clique: about 5 seconds), without any library, /etc, /dev
# or /proc, and reports at least one second. The chroot needs root, or else a user namespace
# that maps the caller to root.
check_in_empty_root() {
  local folder empty_root held
  folder=$(new_folder "")
  empty_root=$folder/root
  mkdir "$empty_root"
  cp "$2" "$empty_root/pendrox"
  clique_instance 80 > "$empty_root/benchmarkinput.ttp"
  held=$(ls -A "$empty_root" | tr '\n' ' ')
  if [[ $held != "benchmarkinput.ttp pendrox " ]]; then
    fail "$1: the root holds $held"
    return
  fi
  if ((EUID == 0)); then
    PROGRAM=(chroot "$empty_root" /pendrox)
  else
    PROGRAM=(unshare --map-root-user chroot "$empty_root" /pendrox)
  fi
  check_full_run "$1" "$folder" $'y\n\n' "$FACTOR"
}

# check_package ARCHIVE_FILE PROGRAM_FILE TRACE_FILE CHECK_COMMAND: the archive's entries, the
# unpacked contents and README.txt; leaves the unpacked folder in $unpacked. LINE_END and
# FACTOR describe the platform.
check_package() {
  local archive=$release_dir/$1
  unpacked=
  if [[ ! -f $archive ]]; then
    fail "$1: not found in $release_dir"
    return 1
  fi
  unpacked=$(unpack "$archive")
  [[ $1 == *.tar.gz ]] && check_tar_entries "$1" "$1" "$2" "$3"
  check_contents "$1" "$unpacked" "$2" "$3"
  check_readme "$1" "$unpacked" "$3" "$4"
}

# pe_imports FILE: each function that the Windows program FILE imports, as "DLL function" lines
# (llvm-objdump-14 -p prints the import tables).
pe_imports() {
  llvm-objdump-14 -p "$1" | awk '/^[^ \t]/ { dll = "" } /DLL Name:/ { dll = $3; next }
    dll != "" && /^[ \t]+[0-9]+[ \t]+[A-Za-z_]/ { print dll, $2 }'
}

# dll_names FILE: the DLLs that the Windows program FILE imports, in lower case (Windows names
# them regardless of case), one a line, sorted.
dll_names() { pe_imports "$1" | cut -d ' ' -f 1 | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort -u; }

# check_windows_arm64 NAME FILE X86_64_FILE: FILE is a console program for Windows on ARM64, draws
# the Microsoft C runtime's rand() (msvcrt.dll: the Windows work) and imports no DLL that the
# x86_64 program of the same name, X86_64_FILE, does not.
check_windows_arm64() {
  local kind format imports dlls others=
  kind=$(file -b "$2")
  format=$(llvm-objdump-14 -f "$2" | sed -n 's/.*file format //p')
  if [[ $kind == "PE32+ executable (console) Aarch64, for MS Windows"* && $format == coff-arm64 ]]
  then
    pass "$1: $kind ($format)"
  else
    fail "$1: file says '$kind', llvm-objdump-14 '$format'; expected a PE32+ console program \
for Aarch64 (coff-arm64)"
  fi
  imports=$(pe_imports "$2")
  if grep -qx 'msvcrt.dll rand' <<< "$imports" && grep -qx 'msvcrt.dll srand' <<< "$imports"; then
    pass "$1: imports rand and srand from msvcrt.dll, the Microsoft C runtime (the Windows work)"
  else
    fail "$1: does not import rand and srand from msvcrt.dll; it imports \
$(grep -i 'rand$' <<< "$imports" | tr '\n' ' ')"
  fi
  dlls=$(dll_names "$2")
  for name in $dlls; do
    grep -qxF "$name" <<< "$(dll_names "$3")" || others+="$name "
  done
  if [[ -z $dlls ]]; then
    fail "$1: llvm-objdump-14 -p finds no import"
  elif [[ -n $others ]]; then
    fail "$1: imports $others, which the x86_64 program does not"
  else
    pass "$1: imports $(tr '\n' ' ' <<< "$dlls")as the x86_64 program does, no other"
  fi
}

# check_macos NAME FILE PROGRAM_NAME: FILE is a universal program of x86_64 and arm64 code, each
# for macOS 11 and later (as README.txt says), linking the system's libSystem alone and importing
# neither _rand nor _srand (it draws the project's copy of glibc's generator: the Linux work);
# the arm64 code carries a code signature that its bytes match, under the name PROGRAM_NAME.
check_macos() {
  local kind architectures architecture undefined headers minimum signature
  kind=$(file -b "$2")
  architectures=$(llvm-lipo-14 -archs "$2" 2>&1 | xargs)
  if [[ $kind == "Mach-O universal binary with 2 architectures: "* &&
    $kind == *"Mach-O 64-bit x86_64 executable"* && $kind == *"Mach-O 64-bit arm64 executable"* &&
    $architectures == "x86_64 arm64" ]]; then
    pass "$1: universal, of x86_64 and arm64 executables (llvm-lipo-14 -archs: $architectures)"
  else
    fail "$1: file says '$kind', llvm-lipo-14 -archs '$architectures'; expected a universal \
program of x86_64 and arm64 executables"
  fi
  for architecture in arm64 x86_64; do
    check_links_libsystem_alone "$1 ($architecture)" \
      "$(llvm-objdump-14 --macho --dylibs-used --arch="$architecture" "$2")"
    undefined=$(llvm-nm-14 -u --arch="$architecture" "$2") || undefined=
    check_imports_no_rand "$1 ($architecture)" "$undefined"
    headers=$(llvm-objdump-14 --macho --all-headers --arch="$architecture" "$2")
    minimum=$(awk '$2 == "LC_BUILD_VERSION" { found = 1 } found && $1 == "minos" { print $2; exit }' \
      <<< "$headers")
    if [[ $minimum == 11.0 ]]; then
      pass "$1 ($architecture): for macOS 11.0 and later (LC_BUILD_VERSION), as README.txt says"
    else
      fail "$1 ($architecture): LC_BUILD_VERSION's minimum is '$minimum'; README.txt says macOS 11"
    fi
  done
  headers=$(llvm-objdump-14 --macho --all-headers --arch=arm64 "$2")
  if ! grep -q 'cmd LC_CODE_SIGNATURE$' <<< "$headers"; then
    fail "$1 (arm64): no LC_CODE_SIGNATURE: macOS does not start unsigned arm64 code"
  elif ! signature=$(python3 "$here/macho_signature.py" "$2"); then
    fail "$1 (arm64): the code signature does not hold: $signature"
  elif [[ $signature != "identifier $3, ad hoc, "*": all match" ]]; then
    fail "$1 (arm64): the code signature is not the linker's ad-hoc one named $3: $signature"
  else
    pass "$1 (arm64): LC_CODE_SIGNATURE, and its code directory matches the code: $signature"
  fi
  # The check sees a change of this program's code: a byte changed in page 5 fails it.
  llvm-lipo-14 "$2" -thin arm64 -output "$WORK/$3.arm64" &&
    python3 -c 'import sys
with open(sys.argv[1], "r+b") as code:
    code.seek(5 * 16384 + 100)
    byte = code.read(1)[0]
    code.seek(-1, 1)
    code.write(bytes([byte ^ 0x40]))' "$WORK/$3.arm64"
  signature=$(python3 "$here/macho_signature.py" "$WORK/$3.arm64")
  if [[ $? == 1 && $signature == *": page 5 of "*" does not hash to the code directory's value"* ]]
  then
    pass "$1 (arm64): with a byte changed in page 5, the signature check fails: ${signature#*: }"
  else
    fail "$1 (arm64): with a byte changed in page 5, the signature check says: $signature"
  fi
}

check_checksums
check_program_checksums

# Linux x86_64: pendrox-trace --verify and a full run on the shipped instance where the archive
# is unpacked, and a run in an empty root filesystem.
LINE_END=$'\n'
FACTOR=12
if check_package "$linux_x86_64" pendrox pendrox-trace "sha256sum -c"; then
  check_static "$linux_x86_64: pendrox" "$unpacked/pendrox" "Advanced Micro Devices X86-64"
  check_static "$linux_x86_64: pendrox-trace" "$unpacked/pendrox-trace" \
    "Advanced Micro Devices X86-64"
  PROGRAM=("$unpacked/pendrox-trace")
  check_trace "$linux_x86_64: pendrox-trace" easy150
  check_verify "$linux_x86_64: pendrox-trace --verify" "$unpacked"
  check_sums "$linux_x86_64: pendrox_records.py --sums" "$unpacked/pendrox-trace"
  PROGRAM=("$unpacked/pendrox")
  check_full_run "$linux_x86_64: a full run on the shipped instance" "$unpacked" $'y\n\n' 0
  check_in_empty_root "$linux_x86_64: pendrox in an empty root filesystem, 80-event clique" \
    "$unpacked/pendrox"
fi

# Linux aarch64, under qemu-aarch64 without -L: a static program needs no ARM library. The
# dialogue runs on the tiny instance: under qemu the workload runs 15 to 20 times slower, and the
# cross build's test suite (make test-aarch64) runs the goldens. --verify, whose run starts the
# program's own file, runs through binfmt_run.sh with the static qemu-aarch64 (one run, 65 s).
if check_package "$linux_aarch64" pendrox pendrox-trace "sha256sum -c"; then
  check_static "$linux_aarch64: pendrox" "$unpacked/pendrox" AArch64
  check_static "$linux_aarch64: pendrox-trace" "$unpacked/pendrox-trace" AArch64
  PROGRAM=(qemu-aarch64 "$unpacked/pendrox-trace")
  check_trace "$linux_aarch64: pendrox-trace under qemu" easy150
  PROGRAM=(qemu-aarch64 "$unpacked/pendrox")
  check_usage "$linux_aarch64: under qemu, an argument gives the banner, then the usage line" $'y\n'
  check_refused "$linux_aarch64: under qemu, the answer n is refused" $'n\n'
  check_missing_file "$linux_aarch64: under qemu, no benchmarkinput.ttp in the folder" $'y\n'
  check_full_run "$linux_aarch64: under qemu, a full run on the tiny instance" \
    "$(new_folder "$TINY_INSTANCE")" $'y\n\n' 0
  if [[ -n $static_emulator ]]; then
    check_emulated_verify "$linux_aarch64: pendrox-trace --verify --runs 1 --record" \
      "$unpacked/pendrox-trace" "$unpacked" "$static_emulator" "$release_dir/PROGRAMS.SHA256SUMS"
  else
    echo "not run: $linux_aarch64: pendrox-trace --verify (no static qemu-aarch64 given)"
  fi
fi

# Windows x86_64, under Wine: a full run on the shipped instance.
LINE_END=$'\r\n'
FACTOR=13
if check_package "$windows_x86_64" pendrox.exe pendrox-trace.exe "certutil -hashfile"; then
  PROGRAM=("$root/cmake/wine-run" "$unpacked/pendrox.exe")
  check_full_run "$windows_x86_64: a full run on the shipped instance" "$unpacked" \
    "y$LINE_END$LINE_END" 0
  # Only DLLs that every Windows has: the C++ and GCC runtimes are linked in. pendrox-trace.exe
  # also asks for the active power plan (POWRPROF.dll), hashes its own file with CNG (bcrypt.dll)
  # and reads the processor's name from the registry where cpuid has none (ADVAPI32.dll).
  for program in pendrox.exe pendrox-trace.exe; do
    allowed="KERNEL32.dll msvcrt.dll"
    [[ $program == pendrox-trace.exe ]] && allowed+=" POWRPROF.dll bcrypt.dll ADVAPI32.dll"
    imports=$(x86_64-w64-mingw32-objdump -p "$unpacked/$program" | sed -n 's/.*DLL Name: //p' |
      LC_ALL=C sort | tr '\n' ' ')
    others=$(for name in $imports; do [[ " $allowed " == *" $name "* ]] || echo "$name"; done)
    if [[ $imports == *KERNEL32.dll*msvcrt.dll* && -z $others ]]; then
      pass "$program imports only $imports"
    else
      fail "$program imports $imports; expected KERNEL32.dll and msvcrt.dll, and only $allowed"
    fi
  done
fi

# Windows on ARM64 and macOS: no program of theirs runs on this machine (an ARM64 Windows program
# runs neither under Wine nor under qemu-user, a Mach-O program under neither), so their files
# are read. The same compiler, libc++ and generator run on Linux in make test-portable.
echo "note the macOS and ARM64 Windows programs cannot run here: their files are checked, not run"
if check_package "$windows_aarch64" pendrox.exe pendrox-trace.exe \
  "certutil -hashfile $windows_aarch64 SHA256"; then
  x86_64_folder=$(unpack "$release_dir/$windows_x86_64")
  for program in pendrox.exe pendrox-trace.exe; do
    check_windows_arm64 "$windows_aarch64: $program" "$unpacked/$program" "$x86_64_folder/$program"
  done
fi

LINE_END=$'\n'
FACTOR=12
if check_package "$macos_universal" pendrox pendrox-trace \
  "shasum -a 256 -c --ignore-missing SHA256SUMS"; then
  # The folder one is in, whatever name unpacking gave it.
  quarantine="xattr -dr com.apple.quarantine ."
  if grep -qxE ' *xattr -dr com\.apple\.quarantine \.' "$unpacked/README.txt" &&
    grep -q '^pendrox .* for macOS 11 ' "$unpacked/README.txt"; then
    pass "$macos_universal: README.txt names macOS 11 and '$quarantine'"
  else
    fail "$macos_universal: README.txt does not name macOS 11 and '$quarantine'"
  fi
  for program in pendrox pendrox-trace; do
    check_macos "$macos_universal: $program" "$unpacked/$program" "$program"
  done
fi

finish
