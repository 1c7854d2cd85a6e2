#!/usr/bin/env bash
# Builds every release archive and the sums files: release.sh RELEASE_DIR WORK_DIR
#
# RELEASE_DIR receives pendrox-<version>-linux-x86_64.tar.gz, -linux-aarch64.tar.gz,
# -windows-x86_64.zip, -windows-aarch64.zip, -macos-universal.tar.gz, SHA256SUMS (the archives)
# and PROGRAMS.SHA256SUMS (the programs inside them, by the paths that unpacking gives them: a
# record's build.program_sha256 is one of these when it was made by a published program), and
# nothing else; both in sha256sum's format. WORK_DIR holds the builds and the unpacked folders.
# GENERATOR, JOBS and CMAKE_FLAGS (words for cmake) come from the environment, as make passes
# them, and so does ZIG_CACHE_DIR, the pinned Zig's cache (by default build-zig-cache in the tree).
# The Linux and the x86_64 Windows programs are built by Debian's compilers; Windows on ARM64
# and macOS by the pinned Zig (npm ci installs it; cmake/zig.cmake).
#
# Two runs on one commit give the same bytes, wherever the tree is and whenever they run: the
# time stamps are the commit's (SOURCE_DATE_EPOCH, unless it is set already), the programs carry
# no build path (PENDROX_RELEASE) nor link time stamp, and packaging/archive.py fixes owners,
# modes, order and headers. Zig's cache holds only what Zig builds from its own sources for a
# target (libc++, the C runtime) and each compiled file under its own command line: two trees in
# two folders compile every file of theirs anew, whoever filled the cache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if (($# != 2)); then
  echo "usage: release.sh RELEASE_DIR WORK_DIR" >&2
  exit 2
fi
release_dir=$(realpath -m "$1")
work_dir=$(realpath -m "$2")
# (make may pass a generator name with a backslash before its space.)
generator=${GENERATOR:-Ninja}
generator=${generator//\\/}
read -r -a cmake_flags <<< "${CMAKE_FLAGS:-}"
export LC_ALL=C

# 2024-01-01 00:00:00 UTC for a tree without git.
fallback_epoch=1704067200
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2> /dev/null) ||
    SOURCE_DATE_EPOCH=$fallback_epoch
fi
export SOURCE_DATE_EPOCH
zig_cache=$(realpath -m "${ZIG_CACHE_DIR:-$root/build-zig-cache}")
version=$(sed -n 's/^project(pendrox VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# install_build BUILD_DIR FOLDER [CMAKE_ARGUMENTS...]: configures and builds BUILD_DIR, and
# installs its programs, the shipped instance and README.txt into FOLDER. The pinned Zig's
# programs are stripped by their link and installed as they are (CMakeLists.txt says why, at
# PENDROX_RELEASE).
install_build() {
  local build_dir=$1 folder=$2 strip=(--strip)
  shift 2
  [[ " $* " == *" -DPENDROX_ZIG_TARGET="* ]] && strip=()
  cmake -S "$root" -B "$build_dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DPENDROX_BUILD_TESTS=OFF -DPENDROX_RELEASE=ON "$@" "${cmake_flags[@]}"
  cmake --build "$build_dir" -j "${JOBS:-2}"
  rm -rf "$folder"
  cmake --install "$build_dir" --prefix "$folder" "${strip[@]}"
}

# pack PLATFORM ARCHIVE_KIND: packs WORK_DIR/stage/pendrox-VERSION-PLATFORM into RELEASE_DIR and
# adds its programs to programs (paths in WORK_DIR/stage).
programs=()
pack() {
  local name=pendrox-$version-$1 suffix=
  [[ $1 == windows-* ]] && suffix=.exe
  python3 "$root/packaging/archive.py" "$work_dir/stage/$name" "$release_dir/$name.$2"
  programs+=("$name/pendrox$suffix" "$name/pendrox-trace$suffix")
}

# build PLATFORM ARCHIVE_KIND [CMAKE_ARGUMENTS...]: builds the programs for PLATFORM (as in the
# archive's name) and packs them. The link time that Zig's linker writes into a Windows program
# is set to 0, as Debian's mingw-w64 linker leaves it (packaging/pe_link_time.py).
build() {
  local platform=$1 kind=$2 folder=$work_dir/stage/pendrox-$version-$1
  shift 2
  echo "== pendrox-$version-$platform.$kind"
  install_build "$work_dir/$platform" "$folder" "$@"
  if [[ $platform == windows-* && " $* " == *" -DPENDROX_ZIG_TARGET="* ]]; then
    python3 "$root/packaging/pe_link_time.py" "$folder/pendrox.exe" "$folder/pendrox-trace.exe"
  fi
  pack "$platform" "$kind"
}

# build_universal PLATFORM ARCHIVE_KIND ZIG_TARGET...: builds the programs with the pinned Zig for
# each macOS target, joins each program's builds into one universal program (llvm-lipo-14, which
# copies each build unchanged, its code signature with it) and packs them, with the instance and
# README.txt, which every build installs alike.
build_universal() {
  local platform=$1 kind=$2 folder=$work_dir/stage/pendrox-$version-$1 target program file
  local slices=()
  shift 2
  echo "== pendrox-$version-$platform.$kind"
  for target; do
    slices+=("$work_dir/$platform-slices/$target")
    install_build "$work_dir/$platform-${target%%-*}" "${slices[-1]}" "${zig[@]}" \
      -DPENDROX_ZIG_TARGET="$target"
  done
  rm -rf "$folder"
  mkdir -p "$folder"
  for file in README.txt benchmarkinput.ttp; do
    for target in "${slices[@]:1}"; do
      if ! cmp "${slices[0]}/$file" "$target/$file"; then
        echo "release.sh: the builds of $platform install different $file files" >&2
        exit 1
      fi
    done
    cp "${slices[0]}/$file" "$folder/$file"
  done
  for program in pendrox pendrox-trace; do
    llvm-lipo-14 -create "${slices[@]/%//$program}" -output "$folder/$program"
    chmod 755 "$folder/$program"
  done
  pack "$platform" "$kind"
}

if [[ $(uname -m) != x86_64 ]]; then
  echo "release.sh: the release is built on an x86_64 Linux machine (this is $(uname -m))" >&2
  exit 1
fi
rm -rf "$release_dir"
mkdir -p "$release_dir" "$work_dir"
build linux-x86_64 tar.gz
build linux-aarch64 tar.gz -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake"
build windows-x86_64 zip -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
# The pinned Zig (npm ci) builds for Windows on ARM64 and for macOS, its cache shared by its builds.
zig=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/zig.cmake" -DPENDROX_ZIG_CACHE_DIR="$zig_cache")
build windows-aarch64 zip "${zig[@]}" -DPENDROX_ZIG_TARGET=aarch64-windows-gnu
# macOS 11 and later, on Apple silicon and on Intel, in one archive of universal programs.
build_universal macos-universal tar.gz aarch64-macos.11.0 x86_64-macos.11.0
(cd "$release_dir" && sha256sum -- *.tar.gz *.zip > SHA256SUMS)
(cd "$work_dir/stage" && sha256sum -- "${programs[@]}") > "$release_dir/PROGRAMS.SHA256SUMS"
echo "== $release_dir (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
cat "$release_dir/SHA256SUMS" "$release_dir/PROGRAMS.SHA256SUMS"
