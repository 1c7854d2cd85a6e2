#!/usr/bin/env bash
# The set-up on a fresh machine, tried in a minimal Debian 12 root as a new user would follow it:
# fresh_root.sh SOURCE_DIR ROOT_DIR
#
# Needs root and debootstrap (apt-get install debootstrap). Makes a minimal bookworm root in
# ROOT_DIR from the mirror and the proxy that this machine's apt uses, copies the tracked files of
# SOURCE_DIR in, then, in the root:
#   1. installs what building and running pendrox needs, and runs `make run` answering y;
#   2. installs what the whole test suite needs, and runs `make test`.
# Each step prints its packages' download size and its time. /proc is never mounted in the root
# (a chroot has none unless someone mounts it), so every test must pass or skip with its reason
# there. The root is removed at the end unless KEEP_ROOT=1.
set -euo pipefail

source_dir=$(realpath "$1")
root=$(realpath -m "$2")
suite=bookworm
# readme_packages N: the packages of README's Nth install line (`apt-get install
# --no-install-recommends ...`, its continuation lines joined), so that the check follows the
# set-up exactly as README gives it.
readme_packages() {
  awk -v wanted="$1" '
    /^    apt-get install / { found++; line = ""; joining = 1 }
    joining { text = $0; sub(/\\$/, "", text); line = line " " text; joining = /\\$/ }
    joining == 0 && found == wanted && line != "" { print line; exit }
  ' "$source_dir/README.md" | sed 's/ *apt-get install --no-install-recommends */ /' | xargs
}
# The two install lines of the set-up (git to clone the repository there; this check copies the
# tree in instead).
read -ra step1_packages <<< "$(readme_packages 1)"
read -ra step2_packages <<< "$(readme_packages 2)"
((${#step1_packages[@]} > 0 && ${#step2_packages[@]} > 0)) ||
  { echo "fresh_root.sh: README.md has no two apt-get install lines" >&2; exit 1; }
install_flags=${FRESH_ROOT_INSTALL_FLAGS:---no-install-recommends}

started=$SECONDS
say() { printf '\n=== %s (%d s since the start)\n' "$*" $((SECONDS - started)); }
die() {
  echo "fresh_root.sh: $*" >&2
  exit 1
}

((EUID == 0)) || die "needs root (debootstrap and chroot)"
command -v debootstrap > /dev/null || die "needs debootstrap: apt-get install debootstrap"

# The root's size in MB, as du counts it.
root_megabytes() { du -sm --one-file-system "$root" | cut -f1; }

# Anything mounted below the root (debootstrap mounts /proc and /sys while it installs) is
# unmounted before the root is removed, so that removing it never reaches the machine's own files.
mounts_below_root() {
  awk -v root="$root/" 'index($2 "/", root) == 1 { print $2 }' /proc/mounts | sort -r
}
unmount_all() {
  local mount
  for mount in $(mounts_below_root); do umount -l "$mount" || true; done
}
remove_root() {
  unmount_all
  [[ -z $(mounts_below_root) ]] || die "something is still mounted below $root; left in place"
  rm -rf --one-file-system "$root"
}
finish() {
  local status=$?
  if [[ ${KEEP_ROOT:-0} == 1 ]]; then
    unmount_all
    echo "the root is kept in $root"
  else
    remove_root
  fi
  echo "fresh_root.sh: ended with status $status after $((SECONDS - started)) s"
}

# The mirror and the proxy of this machine's apt, so the root reaches what the machine reaches.
# shellcheck source=tests/build/apt_mirror.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt_mirror.sh"
mirror=${FRESH_ROOT_MIRROR:-$(apt_mirror)}
proxy=$(apt-config dump Acquire::http::Proxy | sed -n 's/^Acquire::http::Proxy "\(.*\)";$/\1/p')
[[ -n $proxy ]] && export http_proxy=$proxy

if [[ -e $root ]]; then remove_root; fi
trap finish EXIT
mkdir -p "$root"

say "debootstrap --variant=minbase $suite from $mirror${proxy:+ through $proxy}"
debootstrap --variant=minbase "$suite" "$root" "$mirror" > "$root.debootstrap.log" 2>&1 || {
  tail -n 20 "$root.debootstrap.log"
  die "debootstrap failed"
}
unmount_all
echo "the root takes $(root_megabytes) MB"

# A Debian 12 installation's sources, and this machine's apt settings (a proxy, a mirror's own
# rules) for apt in the root.
cat > "$root/etc/apt/sources.list" << EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb ${mirror%/debian}/debian-security $suite-security main
EOF
cp /etc/apt/apt.conf.d/99* "$root/etc/apt/apt.conf.d/" 2> /dev/null || true
cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null || true

# The tracked files as they are in the working tree, in a folder of root's home.
tree=/root/pendrox
mkdir -p "$root$tree"
(cd "$source_dir" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$root$tree"

in_root() { chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  bash -c "$1"; }

# apt-get install as the documents give it; prints apt's lines on the download size and the disk
# space, how much the root grew (apt's "disk space" leaves out the packages it keeps in
# /var/cache/apt/archives, which du counts) and the time the install took.
install_step() {
  local name=$1
  shift
  say "$name: apt-get install $install_flags $*"
  local step_start=$SECONDS size_before
  size_before=$(root_megabytes)
  in_root "apt-get install -y $install_flags $*" > "$root.$name.log" 2>&1 || {
    tail -n 30 "$root.$name.log"
    die "$name: apt-get install failed"
  }
  grep -E '^(Need to get|After this operation|[0-9]+ upgraded)' "$root.$name.log" || true
  echo "$name: the root grew by $(($(root_megabytes) - size_before)) MB (du -sm)"
  echo "$name: installed in $((SECONDS - step_start)) s"
}

[[ -d $root/proc/self ]] && die "/proc is mounted in the root"
say "apt-get update"
update_start=$SECONDS
in_root "apt-get update" > "$root.update.log" 2>&1 || {
  tail -n 20 "$root.update.log"
  die "apt-get update failed"
}
echo "apt-get update took $((SECONDS - update_start)) s"

install_step step1 "${step1_packages[@]}"
say "make run, answering y"
run_start=$SECONDS
in_root "cd $tree && printf 'y\n' | make run" > "$root.run.log" 2>&1 || {
  tail -n 30 "$root.run.log"
  die "make run failed"
}
tail -n 3 "$root.run.log"
grep -q 'You are allowed to run your algorithm for [0-9]* seconds' "$root.run.log" ||
  die "make run printed no result"
echo "make run took $((SECONDS - run_start)) s"

install_step step2 "${step2_packages[@]}"
[[ -d $root/proc/self ]] && die "/proc is mounted in the root"
say "make test, without /proc"
test_start=$SECONDS
test_status=0
in_root "cd $tree && make test" > "$root.test.log" 2>&1 || test_status=$?
# ctest's closing lines and the skipped tests' reasons that make test prints.
sed -n '/tests passed/,$p' "$root.test.log"
echo "make test took $((SECONDS - test_start)) s and ended with status $test_status"
if ((test_status != 0)); then
  grep -A 30 -E '\*\*\*(Failed|Timeout|Exception)' "$root.test.log" || tail -n 40 "$root.test.log"
  die "make test failed in a root without /proc"
fi
say "done"
