#!/usr/bin/env bash
# Builds every release archive and the sums files: release.sh RELEASE_DIR WORK_DIR
#
# RELEASE_DIR receives pendrox-<version>-linux-x86_64.tar.gz, -linux-aarch64.tar.gz,
# -windows-x86_64.zip, SHA256SUMS (the archives) and PROGRAMS.SHA256SUMS (the programs inside
# them, by the paths that unpacking gives them: a record's build.program_sha256 is one of these
# when it was made by a published program), and nothing else; both in sha256sum's format. WORK_DIR
# holds the builds and the unpacked folders. GENERATOR, JOBS and CMAKE_FLAGS (words for cmake) come from the environment,
# as make passes them.
#
# Two runs on one commit give the same bytes, wherever the tree is and whenever they run: the
# time stamps are the commit's (SOURCE_DATE_EPOCH, unless it is set already), the programs carry
# no build path (PENDROX_RELEASE) nor link time stamp, and packaging/archive.py fixes owners,
# modes, order and headers.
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
version=$(sed -n 's/^project(pendrox VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# build PLATFORM ARCHIVE_KIND [CMAKE_ARGUMENTS...]: builds the programs for PLATFORM (as in the
# archive's name), installs them into WORK_DIR/stage, packs that folder into RELEASE_DIR and adds
# its programs to programs (paths in WORK_DIR/stage).
programs=()
build() {
  local platform=$1 kind=$2 build_dir=$work_dir/$1 name=pendrox-$version-$1 folder suffix=
  shift 2
  folder=$work_dir/stage/$name
  [[ $platform == windows-* ]] && suffix=.exe
  echo "== pendrox-$version-$platform.$kind"
  cmake -S "$root" -B "$build_dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DPENDROX_BUILD_TESTS=OFF -DPENDROX_RELEASE=ON "$@" "${cmake_flags[@]}"
  cmake --build "$build_dir" -j "${JOBS:-2}"
  rm -rf "$folder"
  cmake --install "$build_dir" --prefix "$folder" --strip
  python3 "$root/packaging/archive.py" "$folder" "$release_dir/$name.$kind"
  programs+=("$name/pendrox$suffix" "$name/pendrox-trace$suffix")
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
(cd "$release_dir" && sha256sum -- *.tar.gz *.zip > SHA256SUMS)
(cd "$work_dir/stage" && sha256sum -- "${programs[@]}") > "$release_dir/PROGRAMS.SHA256SUMS"
echo "== $release_dir (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
cat "$release_dir/SHA256SUMS" "$release_dir/PROGRAMS.SHA256SUMS"
