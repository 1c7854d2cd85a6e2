#!/usr/bin/env bash
# The release is reproducible: reproducible_test.sh
#
# Clones the commit that is checked out (HEAD; uncommitted changes are not in it) twice, into
# folders whose paths differ in name and length, runs `make release` in each, one after the
# other, with another umask and time zone, and compares the two release folders byte for byte:
# the same file names, the same bytes in every archive, in SHA256SUMS and in PROGRAMS.SHA256SUMS
# (the programs inside the archives, so also every program's bytes). GENERATOR, JOBS and
# CMAKE_FLAGS are passed on to make when set.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
commit=$(git -C "$root" rev-parse HEAD) || exit 1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pendrox-reproducible.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
  echo "note: the tree has uncommitted changes; this builds the commit $commit without them"
fi
# The time stamps must come from the commit in both builds.
unset SOURCE_DATE_EPOCH

make_arguments=()
[[ -n ${GENERATOR:-} ]] && make_arguments+=("GENERATOR=$GENERATOR")
[[ -n ${JOBS:-} ]] && make_arguments+=("JOBS=$JOBS")
[[ -n ${CMAKE_FLAGS:-} ]] && make_arguments+=("CMAKE_FLAGS=$CMAKE_FLAGS")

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

first=$WORK/a/pendrox
second=$WORK/second-place-with-a-longer-name/checkout/of/pendrox
mkdir -p "$(dirname "$first")" "$(dirname "$second")"
build_release "$first" 022 UTC || exit 1
build_release "$second" 077 Pacific/Auckland || exit 1

failed=0
names=$(cd "$first/build-release" && ls -A)
if [[ $names != "$(cd "$second/build-release" && ls -A)" ]]; then
  echo "FAIL the release folders hold different files"
  diff <(ls -A "$first/build-release") <(ls -A "$second/build-release") | sed 's/^/     /'
  failed=1
fi
for name in $names; do
  if cmp "$first/build-release/$name" "$second/build-release/$name"; then
    echo "ok   $name: the same $(stat -c %s "$first/build-release/$name") bytes in both builds"
  else
    echo "FAIL $name differs between the builds"
    failed=1
  fi
done
((failed == 0)) && echo "the release of $commit is reproducible"
exit "$failed"
