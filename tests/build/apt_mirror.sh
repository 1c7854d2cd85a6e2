# shellcheck shell=bash
# Sourced by the scripts that make a Debian root (tests/build/fresh_root.sh,
# tests/windows/arm64_root.sh): apt_mirror prints the Debian mirror that this machine's apt uses
# (its deb822 sources first, then sources.list), else Debian's own, so that a root reaches what
# the machine reaches.
apt_mirror() {
  local mirror
  mirror=$(
    { grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2> /dev/null | awk '{ print $2 }'
      grep -h '^deb ' /etc/apt/sources.list 2> /dev/null | awk '{ print $2 }'
    } | awk '/\/debian\/?$/ { print; exit }' || true
  )
  echo "${mirror:-http://deb.debian.org/debian}"
}
