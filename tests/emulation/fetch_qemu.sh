#!/usr/bin/env bash
# The static qemu-aarch64 that tests/emulation/binfmt_run.sh registers: fetch_qemu.sh DIR
#
# Debian's qemu-user-static taken as a file, not installed (installed, its scripts would register
# its emulators with this machine's own binfmt_misc): apt-get download fetches the package of the
# version apt's lists name, and dpkg-deb takes out usr/bin/qemu-aarch64-static alone into
# DIR/qemu-aarch64-static. DIR/qemu-user-static.version names the package's version. Kept between
# runs: with the file there, nothing is fetched (make clean removes it). Status 1 with a line on
# standard error when the package cannot be fetched.
set -uo pipefail

if (($# != 1)); then
  echo "usage: fetch_qemu.sh DIR" >&2
  exit 2
fi
dir=$1
emulator=$dir/qemu-aarch64-static
[[ -x $emulator ]] && exit 0
mkdir -p "$dir" || exit 1
download=$(mktemp -d "$dir/download.XXXXXX") || exit 1
trap 'rm -rf "$download"' EXIT
# apt's own user downloads into the folder where it may write; root's folders it may not.
chmod 777 "$download"
if ! (cd "$download" && apt-get download -q qemu-user-static > apt.out 2>&1); then
  echo "fetch_qemu.sh: apt-get download qemu-user-static failed: $(tail -n 1 "$download/apt.out")" >&2
  exit 1
fi
package=$(ls "$download"/qemu-user-static_*.deb)
if ! dpkg-deb --fsys-tarfile "$package" |
  tar -x -O ./usr/bin/qemu-aarch64-static > "$download/qemu-aarch64-static"; then
  echo "fetch_qemu.sh: $package holds no usr/bin/qemu-aarch64-static" >&2
  exit 1
fi
chmod 755 "$download/qemu-aarch64-static"
dpkg-deb --field "$package" Version > "$dir/qemu-user-static.version"
mv "$download/qemu-aarch64-static" "$emulator"
echo "fetched $emulator (qemu-user-static $(cat "$dir/qemu-user-static.version"))"
