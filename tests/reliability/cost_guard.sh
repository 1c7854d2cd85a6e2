#!/usr/bin/env bash
# Checks that make cost guards the workload's cost, on two copies of the tree:
#   1. comments only: one comment line added to src/initpopgenerator.cpp; make cost must pass and
#      count what the tree counts (in $BUILD_DIR/cost/counts.txt; make cost makes it), give or
#      take RUN_TO_RUN instructions a phase: pendrox-trace reads the clock and prints the seconds,
#      and those instructions vary a little from run to run;
#   2. extra work: one more distanceToFeasibility call in every generation; make cost must fail,
#      and flag the generations with glibc's rand(), those with the Microsoft C runtime's
#      (pendrox-trace-msvcrt) and those with the copy of glibc's generator
#      (pendrox-trace-portable), all three.
# Each copy is built in its own folder, without the tests. Settings, from the environment:
# BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
COUNTS=$BUILD_DIR/cost/counts.txt
GENERATION_END='  evolution.generation++;'
RUN_TO_RUN=10000

fail() {
  echo "cost guard: $*" >&2
  exit 1
}

[[ -r $COUNTS ]] || fail "no $COUNTS; run make cost first"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Copies the tracked files of the tree, with their working-tree contents, to folder $1.
copy_tree() {
  mkdir -p "$1"
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$1"
}

# Runs make cost in copy $1; its output goes to $1.log; returns make's status.
cost_of_copy() {
  make -C "$1" cost BUILD_DIR=build-cost CMAKE_FLAGS=-DPENDROX_BUILD_TESTS=OFF >"$1.log" 2>&1
}

copy_tree "$scratch/comment"
sed -i '1i // The initial population and the insertion of the events it leaves out.' \
  "$scratch/comment/src/initpopgenerator.cpp"
cost_of_copy "$scratch/comment" || { cat "$scratch/comment.log"; fail "a comment-only change failed make cost"; }
copy_counts=$scratch/comment/build-cost/cost/counts.txt
diff <(head -4 "$COUNTS") <(head -4 "$copy_counts") || fail "the copy was built in another way"
paste -d ' ' <(tail -n +5 "$COUNTS") <(tail -n +5 "$copy_counts") | awk -v most="$RUN_TO_RUN" '
  { d = $4 - $2; printf "  %s: tree %s, copy %s (%+d)\n", $1, $2, $4, d; if (d > most || d < -most) bad = 1 }
  END { exit bad }' || fail "the copy with a comment-only change counted other instructions than the tree"
echo "cost guard: a comment-only change passes make cost with the same counts"

copy_tree "$scratch/extra"
grep -qxF "$GENERATION_END" "$scratch/extra/src/application.cpp" ||
  fail "src/application.cpp has no line '$GENERATION_END' to put the extra call before"
sed -i "s/^$GENERATION_END\$/  distanceToFeasibility(evolution.population[0], instance.numRooms, \
parameters.numSlots);\n&/" "$scratch/extra/src/application.cpp"
if cost_of_copy "$scratch/extra"; then
  cat "$scratch/extra.log"
  fail "one extra distanceToFeasibility call per generation passed make cost"
fi
grep -q '^cost: FAILED' "$scratch/extra.log" || { cat "$scratch/extra.log"; fail "make cost failed for another reason"; }
grep '^| 25 generations' "$scratch/extra.log"
for generator in glibc Microsoft "glibc copy"; do
  grep -Eq "^\| 25 generations +\| $generator +\|.* ! +\|\$" "$scratch/extra.log" ||
    fail "the extra call did not move the count of the generations with the $generator rand()"
done
echo "cost guard: one extra distanceToFeasibility call per generation fails make cost"
