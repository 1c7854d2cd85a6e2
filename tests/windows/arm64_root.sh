#!/usr/bin/env bash
# Wine for ARM64 in an arm64 Debian 12 root: arm64_root.sh BUILD_DIR
#
# Makes BUILD_DIR/root once and keeps it (BUILD_DIR/root/.pendrox-ready marks it finished; a root
# left unfinished is made again): debootstrap's first stage for arm64 from the mirror that this
# machine's apt uses, then its second stage and `apt-get install --no-install-recommends wine64
# wine` (Debian's Wine 8.0 for arm64) inside the root, through a binfmt_misc of a user namespace's
# own that hands the root's aarch64 programs to a static qemu-aarch64
# (tests/emulation/binfmt_run.sh --root). The emulator is Debian's qemu-user-static taken as a
# file into BUILD_DIR/qemu (tests/emulation/fetch_qemu.sh): installed, the package would register
# its emulators with the machine's own binfmt_misc. Needs root and debootstrap (run by root, the
# namespace maps every id of the root, apt's _apt among them); without them, a line saying so and
# status 77 (skipped), or 1 under CI=true.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root_dir=$(cd "$here/../.." && pwd)
build_dir=$(realpath -m "$1")
root=$build_dir/root
started=$SECONDS
die() {
  echo "arm64_root.sh: $*" >&2
  exit 1
}
say() { printf '=== %s (%d s)\n' "$*" $((SECONDS - started)); }

qemu=$build_dir/qemu/qemu-aarch64-static
bash "$root_dir/tests/emulation/fetch_qemu.sh" "$build_dir/qemu" || exit 1
if [[ -e $root/.pendrox-ready ]]; then
  echo "arm64_root.sh: Wine for ARM64 is ready in $root"
  exit 0
fi
cannot() {
  if [[ ${CI:-} == true ]]; then die "$* (CI=true: the root must be made)"; fi
  echo "arm64_root.sh: skipped: $*" >&2
  exit 77
}
((EUID == 0)) || cannot "Wine for ARM64 is not made: it needs root (debootstrap)"
command -v debootstrap > /dev/null ||
  cannot "Wine for ARM64 is not made: it needs debootstrap (apt-get install debootstrap)"

# The mirror of this machine's apt.
# shellcheck source=tests/build/apt_mirror.sh
source "$(dirname "${BASH_SOURCE[0]}")/../build/apt_mirror.sh"
mirror=${WINE_ARM64_MIRROR:-$(apt_mirror)}

# Nothing is mounted below the root outside the namespaces: an unfinished one is removed as it is.
rm -rf --one-file-system "$root"
say "debootstrap --foreign, arm64, bookworm, from $mirror"
debootstrap --arch=arm64 --foreign --variant=minbase bookworm "$root" "$mirror"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The rest in the root, its aarch64 programs started by qemu through binfmt_misc (registered
# with F, the emulator need not be in the root). container=lxc: debootstrap makes no device node
# that a user namespace refuses.
in_root() {
  bash "$root_dir/tests/emulation/binfmt_run.sh" --emulator "$qemu" --root "$root" -- "$@"
}
say "debootstrap's second stage, under qemu-aarch64"
in_root env container=lxc /debootstrap/debootstrap --second-stage
say "apt-get install wine64 wine"
in_root env DEBIAN_FRONTEND=noninteractive apt-get update
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends wine64 wine
in_root apt-get clean
rm -rf "$root"/var/lib/apt/lists/*
in_root wine --version
touch "$root/.pendrox-ready"
say "Wine for ARM64 is ready in $root ($(du -sm --one-file-system "$root" | cut -f1) MB)"
