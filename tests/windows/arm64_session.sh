#!/usr/bin/env bash
# One session in the arm64 root that tests/windows/arm64_root.sh makes:
# arm64_session.sh ROOT QEMU COMMAND [ARGUMENTS...]
#
# Runs COMMAND (a program of this machine) in new user, mount and PID namespaces whose own
# binfmt_misc hands aarch64 programs to the static QEMU (tests/emulation/binfmt_run.sh, without
# --root: COMMAND is a test of this machine that starts the root's programs one by one), with
# ROOT's /proc and /dev mounted, the source tree seen at its own path inside ROOT (read-only), and
# a Wine prefix of its own: ARM64_ROOT names the root, ARM64_TMP a fresh folder inside it (its
# path here; arm64_wine_run.sh starts the programs in it), WINEPREFIX the prefix as the root sees
# it. COMMAND starts the root's programs through tests/windows/arm64_wine_run.sh. At the end the
# session's wineserver is killed, and with the PID namespace every process left in it. COMMAND's
# status is the session's; binfmt_run.sh's 77 where the kernel refuses the namespaces or
# binfmt_misc (1 under CI=true), with the reason on standard error.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root_dir=$(cd "$here/../.." && pwd)
root=$(realpath "$1")
qemu=$(realpath "$2")
shift 2

if [[ ${PENDROX_ARM64_SESSION:-} != inside ]]; then
  PENDROX_ARM64_SESSION=inside exec bash "$root_dir/tests/emulation/binfmt_run.sh" \
    --emulator "$qemu" -- bash "$0" "$root" "$qemu" "$@"
fi
unset PENDROX_ARM64_SESSION

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
# The source tree at its own path, read-only: its instances and golden traces are named the same
# in the root.
mkdir -p "$root/$root_dir"
mount --bind "$root_dir" "$root/$root_dir"
mount -o remount,bind,ro "$root/$root_dir"
mkdir -p "$root/tmp"
chmod 1777 "$root/tmp"
ARM64_ROOT=$root
ARM64_TMP=$(mktemp -d "$root/tmp/pendrox-check.XXXXXX")
WINEPREFIX=${ARM64_TMP#"$root"}/wineprefix
export ARM64_ROOT ARM64_TMP WINEPREFIX
# The runner, put in place whole (a session beside this one may be starting it).
mkdir -p "$root/usr/local/bin"
if ! cmp -s "$root_dir/cmake/wine-run" "$root/usr/local/bin/pendrox-wine-run"; then
  cp "$root_dir/cmake/wine-run" "$ARM64_TMP/pendrox-wine-run"
  mv -f "$ARM64_TMP/pendrox-wine-run" "$root/usr/local/bin/pendrox-wine-run"
fi
status=0
"$@" || status=$?
chroot "$root" env WINEPREFIX="$WINEPREFIX" wineserver -k > /dev/null 2>&1 || true
rm -rf "$ARM64_TMP"
exit "$status"
