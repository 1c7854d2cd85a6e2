#!/usr/bin/env bash
# Runs a command where the kernel starts every 64-bit ARM (aarch64) program through an emulator,
# as binfmt_misc does on a machine set up for it, without touching this machine's binfmt_misc:
#
#   binfmt_run.sh --emulator PATH [--root DIR] [--bind PATH]... [--cd DIR] -- COMMAND [ARGS...]
#
#   --emulator PATH  a static qemu-aarch64 (Debian's qemu-user-static, taken as a file:
#                    tests/emulation/fetch_qemu.sh, `make emulator`); registered for aarch64 ELF
#                    programs with the flags F (the file is opened now, so it need not be inside
#                    a root), P (the program keeps its argv[0]) and C (credentials of the program)
#   --root DIR       run COMMAND with DIR as its root (a Debian root of another architecture, say):
#                    DIR/proc gets the namespace's own proc, /dev and /sys are bound into DIR/dev
#                    and DIR/sys, COMMAND is looked up inside DIR
#   --bind PATH      with --root: bind PATH of this machine onto the same path inside DIR (made
#                    there when missing); may be given more than once
#   --cd DIR         the working folder of COMMAND (inside the root with --root); default: the
#                    current one, or / with --root
#
# How: a user namespace, a mount namespace and a PID namespace (util-linux's unshare), the
# namespace's own /proc, and in it a binfmt_misc of the user namespace's own (Linux 6.7 and later
# give each user namespace one), where the emulator is registered. Nothing is mounted or
# registered outside: when COMMAND ends, the PID namespace ends every process left in it, and the
# namespaces go with them. The ids: run by root, ids 0 to 65535 are mapped one to one (written
# to /proc/PID/uid_map by this script's process outside, which as root may map any range: no
# newuidmap, which would want /etc/subuid entries), so that a root's files keep their owners and
# apt or debootstrap there can change users; run by another user, that user is root inside
# (unshare --map-root-user's map).
#
# Status: COMMAND's own (128 + N when signal N ended it). Where the kernel or the permissions
# refuse (no user namespaces, a /proc or binfmt_misc mount refused, Linux before 6.7), one line
# "binfmt_run: refused: REASON" on standard error and status 77, which callers take for a skip
# with that reason; under CI=true the same line ends with "(CI=true: a refusal fails)" and the
# status is 1, so that CI never skips silently. A wrong call (no emulator file, no command):
# a line on standard error and status 2.
set -uo pipefail

self=$(realpath "${BASH_SOURCE[0]}")
# The aarch64 ELF header that binfmt_misc matches (64-bit, little-endian, ELF version 1, an
# executable or a shared object, machine 0xb7), as qemu's own qemu-binfmt-conf.sh registers it.
AARCH64_MAGIC='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
AARCH64_MASK='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
# Linux's first release whose binfmt_misc can be mounted in a user namespace of its own.
FIRST_LINUX=6.7

usage() {
  echo "binfmt_run: $1" >&2
  echo "usage: binfmt_run.sh --emulator PATH [--root DIR] [--bind PATH]... [--cd DIR]" \
    "-- COMMAND [ARGS...]" >&2
  exit 2
}

# refuse REASON: the refusal's line (REASON's first line: mount adds a line about dmesg) and
# status (77, or 1 under CI=true).
refuse() {
  set -- "${1%%$'\n'*}"
  if [[ ${CI:-} == true ]]; then
    echo "binfmt_run: refused: $1 (CI=true: a refusal fails)" >&2
    exit 1
  fi
  echo "binfmt_run: refused: $1" >&2
  exit 77
}

arguments=("$@")
emulator='' root='' workdir=''
binds=()
while (($#)); do
  case $1 in
    --emulator | --root | --bind | --cd)
      (($# >= 2)) || usage "$1 needs a value"
      case $1 in
        --emulator) emulator=$2 ;;
        --root) root=$2 ;;
        --bind) binds+=("$2") ;;
        --cd) workdir=$2 ;;
      esac
      shift 2
      ;;
    --)
      shift
      break
      ;;
    *) usage "unknown option '$1'" ;;
  esac
done
(($#)) || usage "no command after --"
[[ -n $emulator ]] || usage "--emulator is needed"
[[ -f $emulator && -x $emulator ]] ||
  usage "no emulator at '$emulator' (make emulator fetches Debian's static qemu-aarch64)"
emulator=$(realpath "$emulator")
[[ $emulator != *:* ]] || usage "the emulator's path '$emulator' holds a ':', which binfmt_misc cannot take"
if [[ -n $root ]]; then
  [[ -d $root ]] || usage "no root folder '$root'"
  root=$(realpath "$root")
else
  ((${#binds[@]} == 0)) || usage "--bind needs --root"
fi

# Inside the namespaces, once the ids are mapped: pid 1 of the PID namespace, root of the user
# namespace with every capability there (this script was started again after the map was
# written, since a program started before it loses the capabilities).
if [[ ${BINFMT_RUN_STAGE:-} == inside ]]; then
  unset BINFMT_RUN_STAGE BINFMT_RUN_FIFO
  proc=$root/proc
  [[ -d $proc ]] || mkdir "$proc" || exit 2
  error=$(mount -t proc proc "$proc" 2>&1) ||
    refuse "the PID namespace's own /proc cannot be mounted on $proc: $error"
  error=$(mount -t binfmt_misc binfmt_misc "$proc/sys/fs/binfmt_misc" 2>&1) ||
    refuse "binfmt_misc cannot be mounted in a user namespace here (Linux $(uname -r)): $error"
  rule=":qemu-aarch64:M::$AARCH64_MAGIC:$AARCH64_MASK:$emulator:FPC"
  error=$( (printf '%s' "$rule" > "$proc/sys/fs/binfmt_misc/register") 2>&1) ||
    refuse "binfmt_misc refuses to register $emulator: $error"
  if [[ -z $root ]]; then
    [[ -z $workdir ]] || cd "$workdir" || exit 2
    "$@"
    exit
  fi
  for folder in dev sys; do
    mkdir -p "$root/$folder" && mount --rbind "/$folder" "$root/$folder" || exit 2
  done
  for path in "${binds[@]}"; do
    path=$(realpath "$path") || exit 2
    if [[ -d $path ]]; then
      mkdir -p "$root$path"
    else
      mkdir -p "$(dirname "$root$path")" && touch "$root$path"
    fi
    mount --bind "$path" "$root$path" || exit 2
  done
  unshare --root="$root" --wd="${workdir:-/}" -- "$@"
  exit
fi

# In the new namespaces before the map: waits for the process outside to write it (or to say why
# it could not), then starts this script again, now with the capabilities of the namespace's root.
if [[ ${BINFMT_RUN_STAGE:-} == wait ]]; then
  fifo=$BINFMT_RUN_FIFO
  read -r -t 30 answer < "$fifo" || answer="no answer from the process that maps the ids"
  rm -rf "$(dirname "$fifo")"
  [[ $answer == mapped ]] || refuse "$answer"
  BINFMT_RUN_STAGE=inside exec "$BASH" "$self" "${arguments[@]}"
fi

# Outside.
release=$(uname -r)
if [[ $release =~ ^([0-9]+)\.([0-9]+) ]] &&
  ((BASH_REMATCH[1] * 1000 + BASH_REMATCH[2] < ${FIRST_LINUX%.*} * 1000 + ${FIRST_LINUX#*.})); then
  refuse "Linux $release: a user namespace has a binfmt_misc of its own from Linux $FIRST_LINUX on"
fi
grep -qw binfmt_misc /proc/filesystems 2> /dev/null ||
  refuse "the kernel has no binfmt_misc file system (/proc/filesystems)"
command -v unshare > /dev/null || refuse "no unshare (util-linux) to make the namespaces"
error=$(unshare --user --mount --pid --fork true 2>&1) ||
  refuse "the namespaces cannot be made: $error"

# The process that maps the ids: it waits until this process (which becomes unshare below, with
# the same pid) is in its new user namespace, writes the maps and says so through the fifo.
state=$(mktemp -d "${TMPDIR:-/tmp}/binfmt_run.XXXXXX") || exit 2
fifo=$state/mapped
mkfifo "$fifo" || exit 2
outside=$$
(
  answer="the new user namespace did not appear"
  own=$(readlink /proc/self/ns/user)
  for ((i = 0; i < 2000; i++)); do
    namespace=$(readlink "/proc/$outside/ns/user") || break
    if [[ $namespace != "$own" ]]; then
      # One to one where this process may map them all (root), else its own ids as root.
      if (echo "0 0 65536" > "/proc/$outside/uid_map") 2> /dev/null &&
        (echo "0 0 65536" > "/proc/$outside/gid_map") 2> /dev/null; then
        answer=mapped
      elif error=$( (echo "0 $(id -u) 1" > "/proc/$outside/uid_map" &&
        echo deny > "/proc/$outside/setgroups" &&
        echo "0 $(id -g) 1" > "/proc/$outside/gid_map") 2>&1); then
        answer=mapped
      else
        answer="the user namespace's ids cannot be mapped: $error"
      fi
      break
    fi
    sleep 0.005
  done
  # Bounded: should the namespace's side never open the fifo, this process does not stay.
  # shellcheck disable=SC2016 # the inner shell expands its arguments
  timeout 30 bash -c 'echo "$1" > "$2"' answer "$answer" "$fifo"
) < /dev/null > /dev/null 2>&1 &
options=(--emulator "$emulator")
[[ -z $root ]] || options+=(--root "$root")
[[ -z $workdir ]] || options+=(--cd "$workdir")
for path in "${binds[@]}"; do options+=(--bind "$path"); done
BINFMT_RUN_STAGE=wait BINFMT_RUN_FIFO=$fifo exec unshare --user --mount --pid --fork \
  --kill-child -- "$BASH" "$self" "${options[@]}" -- "$@"
