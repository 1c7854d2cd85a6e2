#!/usr/bin/env bash
# Wine for ARM64 in an arm64 Debian 12 root: arm64_root.sh BUILD_DIR
#
# Makes BUILD_DIR/root once and keeps it (BUILD_DIR/root/.pendrox-ready marks it finished; a root
# left unfinished is made again): debootstrap's first stage for arm64 from the mirror that this
# machine's apt uses, Debian's static qemu-aarch64 copied in, the second stage and then
# `apt-get install --no-install-recommends wine64 wine` (Debian's Wine 8.0 for arm64) inside the
# root, through a private binfmt_misc that hands the root's aarch64 programs to that qemu
# (tests/emulation/binfmt_run.sh). The static qemu is taken from Debian's qemu-user-static as a
# file (apt-get download, dpkg-deb -x into BUILD_DIR/qemu): installed, the package would register
# its emulators with the machine's own binfmt_misc. Needs root and debootstrap.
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

if [[ -e $root/.pendrox-ready ]]; then
  echo "arm64_root.sh: Wine for ARM64 is ready in $root"
  exit 0
fi
((EUID == 0)) || die "needs root (debootstrap)"
command -v debootstrap > /dev/null || die "needs debootstrap: apt-get install debootstrap"
mkdir -p "$build_dir"

qemu=$build_dir/qemu/usr/bin/qemu-aarch64-static
if [[ ! -x $qemu ]]; then
  say "qemu-user-static, as a file"
  rm -rf "$build_dir/qemu" "$build_dir/qemu-deb"
  mkdir -p "$build_dir/qemu-deb"
  (cd "$build_dir/qemu-deb" && apt-get download qemu-user-static)
  dpkg-deb -x "$build_dir"/qemu-deb/qemu-user-static_*.deb "$build_dir/qemu"
  rm -rf "$build_dir/qemu-deb"
fi

# The mirror of this machine's apt, as tests/build/fresh_root.sh finds it.
mirror=${WINE_ARM64_MIRROR:-$(
  { grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2> /dev/null | awk '{ print $2 }'
    grep -h '^deb ' /etc/apt/sources.list 2> /dev/null | awk '{ print $2 }'
  } | awk '/\/debian\/?$/ { print; exit }' || true
)}
mirror=${mirror:-http://deb.debian.org/debian}

# Nothing is mounted below the root outside the namespaces, so an unfinished one is removed as it is.
rm -rf --one-file-system "$root"
say "debootstrap --foreign, arm64, bookworm, from $mirror"
debootstrap --arch=arm64 --foreign --variant=minbase bookworm "$root" "$mirror"
cp "$qemu" "$root/usr/bin/qemu-aarch64-static"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# container=lxc: debootstrap makes no device node that a user namespace refuses. Only root is
# mapped in the namespace, so apt runs its downloads as root, not as _apt.
in_root() {
  bash "$here/arm64_session.sh" "$root" "$qemu" chroot "$root" "$@"
}
say "debootstrap's second stage, under qemu-aarch64"
in_root env container=lxc /debootstrap/debootstrap --second-stage
say "apt-get install wine64 wine"
in_root env DEBIAN_FRONTEND=noninteractive apt-get -o APT::Sandbox::User=root update
in_root env DEBIAN_FRONTEND=noninteractive apt-get -o APT::Sandbox::User=root install -y --no-install-recommends wine64 wine
in_root apt-get clean
rm -rf "$root"/var/lib/apt/lists/*
in_root wine --version
touch "$root/.pendrox-ready"
say "Wine for ARM64 is ready in $root ($(du -sm --one-file-system "$root" | cut -f1) MB)"
