#!/usr/bin/env bash
# The release is reproducible: reproducible_test.sh [RELEASE_DIR]
#
# Builds the release of the commit that is checked out (HEAD; uncommitted changes are not in it)
# a second time, in a clone in a folder whose path differs from the tree's in name and length,
# with another umask and time zone than the caller's, and compares it byte for byte with
# RELEASE_DIR, the release that `make release` made in the tree: the same file names, the same
# bytes in every archive, in SHA256SUMS and in PROGRAMS.SHA256SUMS (the programs inside the
# archives, so also every program's bytes). Without RELEASE_DIR, or when the tree has changes to
# tracked files (its release is then not the commit's), it builds the commit in two clones
# instead, one after the other, and compares those. GENERATOR, JOBS, CMAKE_FLAGS and
# ZIG_CACHE_DIR are passed on to make when set.
#
# The builds share the pinned Zig's cache (ZIG_CACHE_DIR), which saves building libc++, the C
# runtime and the system's import libraries of each Zig target again: Zig builds those from its
# own sources, the same in every tree. Each build compiles and links every file of its tree
# itself: a compiled file is cached under its command line, which names the tree's own folders.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
commit=$(git -C "$root" rev-parse HEAD) || exit 1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pendrox-reproducible.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
reference=${1:+$(realpath "$1")}
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
  echo "note: the tree has uncommitted changes; this builds the commit $commit without them"
  [[ -n $reference ]] && echo "note: so $reference is not the commit's release: two clones are built"
  reference=
fi
# The time stamps must come from the commit in both builds.
unset SOURCE_DATE_EPOCH

make_arguments=()
[[ -n ${GENERATOR:-} ]] && make_arguments+=("GENERATOR=$GENERATOR")
[[ -n ${JOBS:-} ]] && make_arguments+=("JOBS=$JOBS")
[[ -n ${CMAKE_FLAGS:-} ]] && make_arguments+=("CMAKE_FLAGS=$CMAKE_FLAGS")
[[ -n ${ZIG_CACHE_DIR:-} ]] && make_arguments+=("ZIG_CACHE_DIR=$(realpath -m "$ZIG_CACHE_DIR")")

# build_release FOLDER UMASK TIME_ZONE: clones the commit into FOLDER and makes the release there.
build_release() {
  local started=$SECONDS
  echo "== make release in $1 (umask $2, TZ=$3)"
  git clone -q --no-checkout "$root" "$1" && git -C "$1" checkout -q --detach "$commit" || return 1
  if ! (cd "$1" && umask "$2" && TZ=$3 make release "${make_arguments[@]}") > "$1.log" 2>&1; then
    tail -n 30 "$1.log"
    echo "FAIL make release in $1 (log above)"
    return 1
  fi
  echo "   done in $((SECONDS - started)) s"
  cat "$1/build-release/SHA256SUMS" "$1/build-release/PROGRAMS.SHA256SUMS"
}

# A umask and a time zone that differ from the caller's.
other_umask=077
[[ $(umask) == 0077 ]] && other_umask=022
other_zone=Pacific/Auckland
[[ ${TZ:-} == "$other_zone" ]] && other_zone=UTC

second=$WORK/second-place-with-a-longer-name/checkout/of/pendrox
mkdir -p "$(dirname "$second")"
if [[ -n $reference ]]; then
  first=$reference
  echo "== the release made in the tree: $first (umask $(umask), TZ=${TZ:-unset})"
else
  build_release "$WORK/a/pendrox" 022 UTC || exit 1
  first=$WORK/a/pendrox/build-release
fi
build_release "$second" "$other_umask" "$other_zone" || exit 1
second=$second/build-release

failed=0
names=$(cd "$first" && ls -A)
if [[ $names != "$(cd "$second" && ls -A)" ]]; then
  echo "FAIL the release folders hold different files"
  diff <(ls -A "$first") <(ls -A "$second") | sed 's/^/     /'
  failed=1
fi
for name in $names; do
  if cmp "$first/$name" "$second/$name"; then
    echo "ok   $name: the same $(stat -c %s "$first/$name") bytes in both builds"
  else
    echo "FAIL $name differs between the builds"
    failed=1
  fi
done
((failed == 0)) && echo "the release of $commit is reproducible"
exit "$failed"
