#!/usr/bin/env bash
# One session in the arm64 root that tests/windows/arm64_root.sh makes:
# arm64_session.sh ROOT QEMU COMMAND [ARGUMENTS...]
#
# Runs COMMAND (a program of this machine) in new user, mount and PID namespaces whose own
# binfmt_misc hands aarch64 programs to the static QEMU (tests/emulation/binfmt_run.sh), with
# ROOT's /proc and /dev mounted, the source tree seen at its own path, and a Wine prefix of its own: ARM64_ROOT names the root,
# ARM64_TMP a fresh folder inside it (its path here; arm64_wine_run.sh starts the programs in
# it), WINEPREFIX the prefix as the root sees it. COMMAND starts the root's programs through
# tests/windows/arm64_wine_run.sh. At the end the session's wineserver is killed, and with the
# PID namespace every process left in it. COMMAND's status is the session's; 77 where the kernel
# refuses the namespaces or binfmt_misc, with the reason on standard error.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root_dir=$(cd "$here/../.." && pwd)
root=$(realpath "$1")
qemu=$(realpath "$2")
shift 2

if [[ -z ${PENDROX_ARM64_SESSION:-} ]]; then
  if [[ -f $root_dir/tests/emulation/binfmt_run.sh ]]; then
    export PENDROX_ARM64_SESSION=binfmt_run
    exec bash "$root_dir/tests/emulation/binfmt_run.sh" "$qemu" bash "$0" "$root" "$qemu" "$@"
  fi
  # Every id of the root mapped one to one (its files belong to root, mail, _apt...): the map is
  # written from here once unshare has made the user namespace, and the command waits for it.
  # (A command started with & reads /dev/null unless its input is given.)
  export PENDROX_ARM64_SESSION=own
  exec 4<&0
  sync_dir=$(mktemp -d)
  mkfifo "$sync_dir/mapped"
  unshare --user --mount --pid --fork bash -c 'read -r _ < "$0" && rm -rf "${0%/*}" &&
    mount -t proc proc /proc && exec "$@"' "$sync_dir/mapped" bash "$0" "$root" "$qemu" "$@" \
    0<&4 4<&- &
  pid=$!
  while [[ $(readlink "/proc/$pid/ns/user") == "$(readlink /proc/self/ns/user)" ]]; do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.01
  done
  status=0
  echo '0 0 4294967295' > "/proc/$pid/uid_map" && echo '0 0 4294967295' > "/proc/$pid/gid_map" ||
    status=$?
  echo > "$sync_dir/mapped"
  if ((status != 0)); then
    wait "$pid" || true
    echo "arm64_session.sh: the kernel refused a user namespace mapping every id" >&2
    exit 77
  fi
  wait "$pid" || status=$?
  exit "$status"
fi
if [[ $PENDROX_ARM64_SESSION == own ]]; then
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 77
  magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
  mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":qemu-aarch64:M::$magic:$mask:$qemu:FPC" > /proc/sys/fs/binfmt_misc/register
fi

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
mkdir -p "$root/usr/local/bin"
cp "$root_dir/cmake/wine-run" "$root/usr/local/bin/pendrox-wine-run"
status=0
"$@" || status=$?
chroot "$root" env WINEPREFIX="$WINEPREFIX" wineserver -k > /dev/null 2>&1 || true
rm -rf "$ARM64_TMP"
exit "$status"
