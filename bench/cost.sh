#!/usr/bin/env bash
# Counts the instructions that the workload executes, with valgrind's cachegrind, and compares them
# with the baseline bench/cost-baseline.txt. Prints the instructions of each phase and the ten
# costliest functions; fails (status 1) when a phase or the total moves by more than
# COST_TOLERANCE percent of its baseline. With --update it rewrites the baseline instead.
#
# The set: the shipped instance read (pendrox-trace --read-only) and constructed
# (--generations 0), 25 generations of tests/golden/dense100.ttp with seed 7, and the program
# pendrox itself. A phase of pendrox-trace is the difference of two runs, so the start-up of the
# process cancels out of the last two:
#   reading       the instance file and the derived matrices     --read-only
#   construction  the initial population, its first scoring,     --generations 0, minus reading
#                 the final audit and the release
#   generations   25 generations of the dense instance           --generations 25, minus 0
#   pendrox       the whole program, answered y and Enter, in a folder whose benchmarkinput.ttp
#                 is tests/golden/dense200.ttp (all 100 generations run on it): what pendrox
#                 times, not only what pendrox-trace runs
# and the work of the Windows programs, whose C library's rand() draws another sequence: the
# same three phases of pendrox-trace-msvcrt (pendrox-trace with the Microsoft C runtime's
# generator, tests/microsoft_rand), the generations on dense100.ttp with seed 200480 (with seed 7
# that sequence ends the run after 18 generations):
#   msvcrt-reading, msvcrt-construction, msvcrt-generations, msvcrt-total
# and the Linux work with the project's copy of glibc's generator, which the programs for any
# other C library (macOS, musl) use: the three phases of pendrox-trace-portable (pendrox-trace
# linked with src/rand_glibc_copy.cpp), on the same runs as glibc's:
#   portable-reading, portable-construction, portable-generations, portable-total
# Each counted run of pendrox-trace must do the reference work: the lines it prints must be
# those of the golden traces (the construction's first three lines those of
# tests/golden/benchmarkinput.trace or benchmarkinput.windows.trace, the 25 generations the whole
# of tests/golden/dense100.7.trace or dense100.200480.windows.trace), else the script fails.
# After the table of the phases and the costliest functions, the instructions of each generator's
# own functions in the 25 generations (glibc's rand, random and random_r; the copy's rand,
# glibcRandom and glibcRandomStep), for information.
#
# A count depends on the binary, the input, the C library and the memory and string routines the
# C library picks for the processor; the runs pin that choice (TUNABLES) and start from an empty
# environment. Two runs of one binary then differ by some hundred instructions a phase, those of
# reading the clock and printing the seconds. The
# baseline applies only to the compiler, version, build flags and C library it was recorded with;
# under others the figures are printed and the script ends with status 0.
#
# Prerequisites: a Release build of pendrox, pendrox-trace, pendrox-trace-msvcrt and
# pendrox-trace-portable (make cost builds them) and valgrind.
# With --compare BASELINE COUNTS it counts nothing: it compares the counts file COUNTS (as make cost
# writes it, in $BUILD_DIR/cost/counts.txt) with BASELINE and ends as make cost would.
# Settings, from the environment: BUILD_DIR (default build), BASELINE (bench/cost-baseline.txt),
# COST_TOLERANCE (0.01, percent), COST_REQUIRE_BASELINE (1: fail when the baseline does not apply).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
BASELINE=${BASELINE:-bench/cost-baseline.txt}
COST_TOLERANCE=${COST_TOLERANCE:-0.01}
TRACE=$BUILD_DIR/pendrox-trace
TRACE_MSVCRT=$BUILD_DIR/pendrox-trace-msvcrt
TRACE_PORTABLE=$BUILD_DIR/pendrox-trace-portable
PENDROX=$BUILD_DIR/pendrox
OUT=$(realpath -m "$BUILD_DIR/cost")
SHIPPED=data/benchmarkinput.ttp
DENSE=tests/golden/dense100.ttp
DENSE_OPTIONS=(--seed 7)
DENSE_MSVCRT_OPTIONS=(--seed 200480)
GOLDEN=tests/golden
PROGRAM_INSTANCE=tests/golden/dense200.ttp
# glibc picks memset, memcpy, strlen and the like per processor; these settings make it take the
# SSE2 forms every x86-64 processor has, and never the rep-string or non-temporal paths.
TUNABLES=glibc.cpu.hwcaps=-AVX,-AVX2,-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD,-BMI1,-BMI2
TUNABLES+=,-LZCNT,-MOVBE,-POPCNT,-SSSE3,-SSE4_1,-SSE4_2,-RTM,-FMA,-FMA4,-XSAVEC
TUNABLES+=,-AVX_Fast_Unaligned_Load,-Fast_Unaligned_Load,-Fast_Unaligned_Copy,-Fast_Rep_String
TUNABLES+=:glibc.cpu.x86_rep_movsb_threshold=0x100000000000
TUNABLES+=:glibc.cpu.x86_rep_stosb_threshold=0x100000000000
TUNABLES+=:glibc.cpu.x86_non_temporal_threshold=0x100000000000

fail() {
  echo "cost: $*" >&2
  exit 1
}

update=0
compare=0
case "${1:-}" in
  "") ;;
  --update) update=1 ;;
  --compare)
    (($# == 3)) || fail "usage: bench/cost.sh --compare BASELINE COUNTS"
    [[ -r $3 ]] || fail "cannot read the counts $3"
    compare=1 BASELINE=$2 counts_read=$3
    ;;
  *) fail "usage: bench/cost.sh [--update | --compare BASELINE COUNTS]" ;;
esac

# Writes integer $1 with thousands separators.
grouped() { sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta' <<<"$1"; }

# Prints the table of counts file $1 against the baseline; status becomes 1 when a count moved
# beyond the tolerance, has no baseline, or is missing from the counts. The baseline applies when
# its head (the compiler, the build type, the flags and the C library) is that of the counts.
compare_counts() {
  local counts=$1 baseline_read=/dev/null
  baseline_applies=0
  # Compared as strings, not with diff and process substitution, which needs /dev/fd (so /proc).
  if [[ -r $BASELINE && $(head -4 "$counts") == "$(head -4 "$BASELINE")" ]]; then
    baseline_applies=1 baseline_read=$BASELINE
  fi
  echo
  echo "| phase                        | rand()     | instance                  |   instructions |       baseline |  change |"
  echo "|------------------------------|------------|---------------------------|---------------:|---------------:|--------:|"
  status=0
  awk -v applies="$baseline_applies" -v tolerance="$COST_TOLERANCE" \
    -v glibc_seed="${DENSE_OPTIONS[1]}" -v msvcrt_seed="${DENSE_MSVCRT_OPTIONS[1]}" '
    function grouped(n) { while (n ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", n); return n }
    function row(label, generator, where, value, base, change) {
      printf "| %-28s | %-10s | %-25s | %14s | %14s | %7s |\n", label, generator, where, grouped(value),
        grouped(base), change
    }
    FNR <= 4 || /^#/ { next }
    FILENAME == "-" { if (applies) { baseline[$1] = $2; order[++phases] = $1 }; next }
    {
      # The Microsoft C runtime'"'"'s phases are those of glibc'"'"'s, with another generator and seed;
      # those of the copy of glibc'"'"'s generator are glibc'"'"'s, with the copy.
      generator = "glibc"; seed = glibc_seed; phase = $1
      if (sub(/^msvcrt-/, "", phase)) { generator = "Microsoft"; seed = msvcrt_seed }
      else if (sub(/^portable-/, "", phase)) generator = "glibc copy"
      if (phase == "reading") { label = "reading and derived matrices"; where = "benchmarkinput.ttp" }
      else if (phase == "construction") { label = "construction"; where = "benchmarkinput.ttp" }
      else if (phase == "generations") { label = "25 generations"; where = "dense100.ttp, seed " seed }
      else if (phase == "total") { label = "total of the three phases"; where = "" }
      else if (phase == "pendrox") { label = "pendrox, the whole program"; where = "dense200.ttp" }
      else next
      counted[$1] = 1
      base = "-"; change = "-"
      if (!applies) {}
      else if (!($1 in baseline)) { change = "new !"; moved = 1 }
      else {
        base = baseline[$1]; d = ($2 - base) * 100 / base
        change = sprintf("%+.3f%%", d)
        if (d > tolerance || d < -tolerance) { change = change " !"; moved = 1 }
      }
      row(label, generator, where, $2, base, change)
    }
    END {
      # A phase of the baseline that the counts lack was not compared at all.
      for (i = 1; i <= phases; i++)
        if (!(order[i] in counted)) { row(order[i], "", "", "-", "-", "gone !"); moved = 1 }
      exit moved
    }' - "$counts" <"$baseline_read" || status=1
}

# Says what the comparison found and sets the status that the script ends with.
conclude() {
  if [[ ! -r $BASELINE ]]; then
    echo "cost: no baseline $BASELINE; make cost-update records one"
  elif ((!baseline_applies)); then
    echo "cost: the baseline $BASELINE was recorded with another compiler, version, build flags or" \
      "C library:"
    head -4 "$BASELINE" | sed 's/^/  baseline: /'
    head -4 "$counts_read" | sed 's/^/  this:     /'
    echo "cost: it does not apply here; the figures above are for information"
  elif ((status)); then
    echo "cost: FAILED: a count moved by more than $COST_TOLERANCE% of the baseline, has none, or is missing (marked !)." \
      "If the change is deliberate, run make cost-update and say why in the commit."
  else
    echo "cost: every count within $COST_TOLERANCE% of the baseline"
  fi
  if ((!baseline_applies)) && [[ ${COST_REQUIRE_BASELINE:-0} == 1 ]]; then
    fail "COST_REQUIRE_BASELINE=1 and no baseline that applies"
  fi
  exit "$status"
}

if ((compare)); then
  compare_counts "$counts_read"
  conclude
fi

command -v valgrind >/dev/null || fail "valgrind is missing (Debian: apt-get install valgrind)"
command -v cg_annotate >/dev/null || fail "cg_annotate is missing (it comes with valgrind)"
for program in "$PENDROX" "$TRACE" "$TRACE_MSVCRT" "$TRACE_PORTABLE"; do
  [[ -x $program ]] || fail "no $program; build first (make cost builds it)"
done

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }

# The settings a count depends on, as lines of the baseline's head.
describe_build() {
  local compiler_file
  compiler_file=$(find "$BUILD_DIR/CMakeFiles" -name CMakeCXXCompiler.cmake | head -1)
  [[ -n $compiler_file ]] || fail "no compiler description in $BUILD_DIR/CMakeFiles"
  local id version type
  id=$(sed -n 's/^set(CMAKE_CXX_COMPILER_ID "\(.*\)")$/\1/p' "$compiler_file")
  version=$(sed -n 's/^set(CMAKE_CXX_COMPILER_VERSION "\(.*\)")$/\1/p' "$compiler_file")
  type=$(cache_value CMAKE_BUILD_TYPE)
  local type_upper=${type^^}
  echo "compiler $id $version"
  echo "build-type $type"
  echo "flags $(cache_value CMAKE_CXX_FLAGS) $(cache_value "CMAKE_CXX_FLAGS_$type_upper")" |
    tr -s ' '
  echo "libc $(getconf GNU_LIBC_VERSION)"
}

# Runs the rest of the command line under cachegrind, with standard input from $2; the counts go
# to $OUT/$1.out, the output to $OUT/$1.trace.
under_cachegrind() {
  local name=$1 input=$2
  shift 2
  env -i PATH=/usr/bin:/bin GLIBC_TUNABLES="$TUNABLES" valgrind --tool=cachegrind \
    --cache-sim=no --cachegrind-out-file="$OUT/$name.out" "$@" <"$input" >"$OUT/$name.trace" \
    2>"$OUT/$name.log"
}

# Runs pendrox-trace with the arguments after $1; count_msvcrt runs pendrox-trace-msvcrt,
# count_portable pendrox-trace-portable.
count() {
  local name=$1
  shift
  under_cachegrind "$name" /dev/null "$TRACE" "$@" ||
    fail "pendrox-trace $* failed under valgrind (see $OUT/$name.log)"
}
count_msvcrt() {
  local name=$1
  shift
  under_cachegrind "$name" /dev/null "$TRACE_MSVCRT" "$@" ||
    fail "pendrox-trace-msvcrt $* failed under valgrind (see $OUT/$name.log)"
}
count_portable() {
  local name=$1
  shift
  under_cachegrind "$name" /dev/null "$TRACE_PORTABLE" "$@" ||
    fail "pendrox-trace-portable $* failed under valgrind (see $OUT/$name.log)"
}

# Fails unless the first $3 lines of the trace of run $1 are those of golden trace $2 (all of
# them without $3), the elapsed line left out.
expect_golden() {
  local name=$1 golden=$GOLDEN/$2 lines=${3:-}
  local run=$OUT/$name.trace
  if [[ -n $lines ]]; then
    cmp -s <(head -n "$lines" "$golden") <(head -n "$lines" "$run") ||
      fail "run $name ($run) does not start as $golden: it does not count the reference work"
  else
    cmp -s "$golden" <(grep -v '^elapsed ' "$run") ||
      fail "run $name ($run) does not print $golden: it does not count the reference work"
  fi
}

# Runs pendrox, answered y and Enter, in a fresh folder whose benchmarkinput.ttp is a copy of $2.
count_program() {
  local name=$1 folder
  folder=$(mktemp -d)
  cp "$2" "$folder/benchmarkinput.ttp"
  printf 'y\n\n' >"$folder/answer"
  local program
  program=$(realpath "$PENDROX")
  (cd "$folder" && under_cachegrind "$name" answer "$program") ||
    { rm -rf "$folder"; fail "pendrox failed under valgrind (see $OUT/$name.log)"; }
  rm -rf "$folder"
  grep -q 'Press enter to continue\.\.\.$' "$OUT/$name.trace" || fail "pendrox gave no report"
}

# Prints "instructions function" for every function of cachegrind file $1.
functions_of() {
  cg_annotate --auto=no --threshold=0 --show-percs=no "$1" |
    awk '/^-+$/ { rule++; next } rule >= 5 && NF > 1 { n = $1; gsub(",", "", n); $1 = "";
         sub(/^ +[^:]*:/, ""); print n, $0 }'
}

total_of() { functions_of "$1" | awk '{ sum += $1 } END { printf "%.0f\n", sum }'; }

counts_read=$OUT/counts.txt
mkdir -p "$OUT"
echo "pendrox cost: instructions executed, valgrind $(valgrind --version | sed 's/^valgrind-//')" \
  "cachegrind --cache-sim=no"
echo "build: $BUILD_DIR; $(describe_build | paste -sd ';' | sed 's/;/; /g')"
echo "set: $SHIPPED --read-only; $SHIPPED --generations 0; $DENSE ${DENSE_OPTIONS[*]}" \
  "--generations 0 and 25; pendrox on $PROGRAM_INSTANCE; the three phases with the Microsoft" \
  "C runtime's rand() (pendrox-trace-msvcrt), the generations with ${DENSE_MSVCRT_OPTIONS[*]};" \
  "the three phases with the copy of glibc's generator (pendrox-trace-portable)"

count read --read-only "$SHIPPED"
count construct --generations 0 "$SHIPPED"
count dense0 "${DENSE_OPTIONS[@]}" --generations 0 "$DENSE"
count dense25 "${DENSE_OPTIONS[@]}" --generations 25 "$DENSE"
grep -qx 'generations 25' "$OUT/dense25.trace" || fail "$DENSE did not run 25 generations"
expect_golden construct benchmarkinput.trace 3
expect_golden dense25 dense100.7.trace
count_program program "$PROGRAM_INSTANCE"
count_msvcrt msvcrt_read --read-only "$SHIPPED"
count_msvcrt msvcrt_construct --generations 0 "$SHIPPED"
count_msvcrt msvcrt_dense0 "${DENSE_MSVCRT_OPTIONS[@]}" --generations 0 "$DENSE"
count_msvcrt msvcrt_dense25 "${DENSE_MSVCRT_OPTIONS[@]}" --generations 25 "$DENSE"
expect_golden msvcrt_construct benchmarkinput.windows.trace 3
expect_golden msvcrt_dense25 dense100.200480.windows.trace
count_portable portable_read --read-only "$SHIPPED"
count_portable portable_construct --generations 0 "$SHIPPED"
count_portable portable_dense0 "${DENSE_OPTIONS[@]}" --generations 0 "$DENSE"
count_portable portable_dense25 "${DENSE_OPTIONS[@]}" --generations 25 "$DENSE"
expect_golden portable_construct benchmarkinput.trace 3
expect_golden portable_dense25 dense100.7.trace

read_total=$(total_of "$OUT/read.out")
construct_total=$(total_of "$OUT/construct.out")
dense0_total=$(total_of "$OUT/dense0.out")
dense25_total=$(total_of "$OUT/dense25.out")
program_total=$(total_of "$OUT/program.out")
msvcrt_read_total=$(total_of "$OUT/msvcrt_read.out")
msvcrt_construct_total=$(total_of "$OUT/msvcrt_construct.out")
msvcrt_dense0_total=$(total_of "$OUT/msvcrt_dense0.out")
msvcrt_dense25_total=$(total_of "$OUT/msvcrt_dense25.out")
portable_read_total=$(total_of "$OUT/portable_read.out")
portable_construct_total=$(total_of "$OUT/portable_construct.out")
portable_dense0_total=$(total_of "$OUT/portable_dense0.out")
portable_dense25_total=$(total_of "$OUT/portable_dense25.out")
{
  describe_build
  echo "reading $read_total"
  echo "construction $((construct_total - read_total))"
  echo "generations $((dense25_total - dense0_total))"
  echo "total $((construct_total + dense25_total - dense0_total))"
  echo "pendrox $program_total"
  echo "msvcrt-reading $msvcrt_read_total"
  echo "msvcrt-construction $((msvcrt_construct_total - msvcrt_read_total))"
  echo "msvcrt-generations $((msvcrt_dense25_total - msvcrt_dense0_total))"
  echo "msvcrt-total $((msvcrt_construct_total + msvcrt_dense25_total - msvcrt_dense0_total))"
  echo "portable-reading $portable_read_total"
  echo "portable-construction $((portable_construct_total - portable_read_total))"
  echo "portable-generations $((portable_dense25_total - portable_dense0_total))"
  echo "portable-total $((portable_construct_total + portable_dense25_total - portable_dense0_total))"
} >"$OUT/counts.txt"

# Functions over the runs named by $1 and minus those named by $2 (words of names; the counts of
# run NAME are in $OUT/NAME.out).
functions_over() {
  {
    local name
    for name in $1; do functions_of "$OUT/$name.out"; done
    for name in $2; do functions_of "$OUT/$name.out" | awk '{ $1 = -$1; print }'; done
  } | awk '{ n = $1; $1 = ""; sum[substr($0, 2)] += n }
          END { for (f in sum) printf "%.0f %s\n", sum[f], f }' |
    sort -k1,1nr
}
# Over the three phases: the construction run plus the dense run's generations.
functions_over "construct dense25" dense0 >"$OUT/functions.txt"
# Over the 25 generations, with each generator.
functions_over dense25 dense0 >"$OUT/generations_functions.txt"
functions_over msvcrt_dense25 msvcrt_dense0 >"$OUT/msvcrt_generations_functions.txt"
functions_over portable_dense25 portable_dense0 >"$OUT/portable_generations_functions.txt"

# Shortens a demangled name to the function and, for a template, the caller it was made for.
short_name() {
  awk '{
    name = $0
    gsub(/\(anonymous namespace\)::|\[abi:cxx11\]/, "", name)
    depth = 0; start = 1; cut = length(name) + 1
    for (i = 1; i <= length(name); i++) {
      c = substr(name, i, 1)
      if (c == "<") depth++
      else if (c == ">") depth--
      else if (c == " " && depth == 0) start = i + 1
      else if (c == "(" && depth == 0) { cut = i; break }
    }
    name = substr(name, start, cut - start)
    while (gsub(/\([^()]*\)/, "", name)) {}
    if (name ~ /^std::/) while (gsub(/<[^<>]*>/, "", name)) {}
    gsub(/::\{lambda#[0-9]+\}/, "", name)
    print name
  }'
}

compare_counts "$counts_read"
all=$(awk '$1 == "total" { print $2 }' "$OUT/counts.txt")

echo
echo "The ten costliest functions over the three phases with glibc's rand():"
echo
echo "| function                                           |   instructions | share |"
echo "|----------------------------------------------------|---------------:|------:|"
head -10 "$OUT/functions.txt" | while read -r n name; do
  printf '| %-50s | %14s | %4.1f%% |\n' "$(short_name <<<"$name")" "$(grouped "$n")" \
    "$(awk -v n="$n" -v a="$all" 'BEGIN { print n * 100 / a }')"
done
echo

# The functions of rand() and the steps it calls, in glibc (rand, random, random_r), in the
# Microsoft C runtime's copy (rand) and in the copy of glibc's generator (rand, glibcRandom,
# glibcRandomStep); srand and its steps are not called in the generations.
GENERATOR_FUNCTIONS='^(rand|random|random_r|glibcRandom|glibcRandomStep)$'
echo "The generators' own functions in the 25 generations (share of the generations' count):"
echo
echo "| rand()     | function           |   instructions | share |"
echo "|------------|--------------------|---------------:|------:|"
for build in glibc::generations Microsoft:msvcrt_:msvcrt-generations \
  "glibc copy:portable_:portable-generations"; do
  IFS=: read -r generator prefix phase <<<"$build"
  all=$(awk -v phase="$phase" '$1 == phase { print $2 }' "$OUT/counts.txt")
  sum=0
  while read -r n name; do
    name=$(short_name <<<"$name")
    [[ $name =~ $GENERATOR_FUNCTIONS ]] || continue
    sum=$((sum + n))
    printf '| %-10s | %-18s | %14s | %4.1f%% |\n' "$generator" "$name" "$(grouped "$n")" \
      "$(awk -v n="$n" -v a="$all" 'BEGIN { print n * 100 / a }')"
  done <"$OUT/${prefix}generations_functions.txt"
  printf '| %-10s | %-18s | %14s | %4.1f%% |\n' "$generator" "all of them" "$(grouped "$sum")" \
    "$(awk -v n="$sum" -v a="$all" 'BEGIN { print n * 100 / a }')"
done
echo

if ((update)); then
  {
    head -4 "$OUT/counts.txt"
    echo "# Instructions executed by the set of make cost (bench/cost.sh), recorded by make"
    echo "# cost-update with the compiler, flags and C library above."
    tail -n +5 "$OUT/counts.txt"
  } >"$BASELINE"
  echo "cost: baseline $BASELINE rewritten"
  exit 0
fi
conclude
