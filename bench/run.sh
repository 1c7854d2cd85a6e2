#!/usr/bin/env bash
# Times the benchmark workload with pendrox-trace and prints two tables:
#   1. the shipped instance: RUNS timed runs after one warm-up run; median, minimum and maximum of
#      the construction, generation and total seconds, the spread of the total, the seconds that
#      pendrox would allow for the median, and the peak resident memory;
#   2. the cost curve: generated instances of growing size in the style of the shipped one, the
#      median of CURVE_RUNS runs each, and the shipped instance again.
#
# Prerequisites: a build of pendrox-trace and pendrox-instance (make build) and GNU time at
# /usr/bin/time (Debian: apt-get install time). Run it through `make bench` or directly.
# Settings, from the environment: BUILD_DIR (default build), RUNS (5), CURVE_RUNS (3), INSTANCE
# (data/benchmarkinput.ttp).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
CURVE_RUNS=${CURVE_RUNS:-3}
INSTANCE=${INSTANCE:-data/benchmarkinput.ttp}
TRACE=$BUILD_DIR/pendrox-trace
GENERATOR=$BUILD_DIR/pendrox-instance
ALLOWED_TIME_FACTOR=12 # the Linux factor
RSS_LIMIT_KIB=16384

# Events, rooms and students of the cost curve's instances: 40 events a room and one student for
# two events, as in the shipped instance; its other settings are the shipped ones too.
CURVE_SIZES=("100 3 50" "300 8 150" "550 14 275")
CURVE_SETTINGS=(--features 10 --attendance 24 --feature-density 50 --seed 1)

fail() {
  echo "bench: $*" >&2
  exit 1
}

[[ -x /usr/bin/time ]] || fail "/usr/bin/time is missing (Debian: apt-get install time)"
[[ -x $TRACE && -x $GENERATOR ]] || fail "no $TRACE or $GENERATOR; build first (make build)"
[[ -r $INSTANCE ]] || fail "cannot read $INSTANCE"

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)
echo "pendrox bench: instance $INSTANCE; timed runs: $RUNS after one warm-up; cost curve runs:" \
  "$CURVE_RUNS per size"
echo "build: $BUILD_DIR, type ${build_type:-unknown}; machine: $(nproc) cores, $(uname -sm)"
if [[ $build_type != Release ]]; then
  echo "WARNING: not a Release build; these times do not stand for the shipped program"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs pendrox-trace once on $1; prints: construction generation total rss_kib generations
# cpu_seconds.
run_trace() {
  /usr/bin/time -v -o "$scratch/time" "$TRACE" "$1" >"$scratch/trace"
  local rss cpu
  rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$scratch/time")
  cpu=$(awk -F': ' '/(User|System) time \(seconds\)/ { sum += $2 } END { print sum }' \
    "$scratch/time")
  awk -v rss="$rss" -v cpu="$cpu" '
    /^generations / { count = $2 }
    /^elapsed / { for (i = 2; i <= NF; i++) { split($i, pair, "="); value[pair[1]] = pair[2] } }
    END { print value["construction"], value["generations"], value["total"], rss, count, cpu }
  ' "$scratch/trace"
}

# Runs pendrox-trace on $1: $3 warm-up runs, then $2 runs, each appended as a line to file $4.
measure() {
  local i
  for ((i = 0; i < $3; i++)); do run_trace "$1" >/dev/null; done
  for ((i = 1; i <= $2; i++)); do
    run_trace "$1" >>"$4"
    echo "  $(basename "$1") run $i/$2: total $(tail -1 "$4" | cut -d' ' -f3) s" >&2
  done
}

# Prints the median, minimum and maximum of column $1 of file $2.
stats() {
  sort -g -k "$1,$1" "$2" | awk -v c="$1" '
    { v[NR] = $c }
    END { printf "%.2f %.2f %.2f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2,
          v[1], v[NR] }'
}

median() { stats "$1" "$2" | cut -d' ' -f1; }
maximum() { sort -g -k "$1,$1" "$2" | tail -1 | awk -v c="$1" '{ print $c }'; }

# Prints the dimensions, mean events per student and conflict density of instance $1.
profile() {
  "$GENERATOR" --check "$1" | awk '
    /^dimensions/ { for (i = 2; i <= NF; i++) { split($i, pair, "="); d[pair[1]] = pair[2] } }
    /^events per student/ { split($6, pair, "="); mean = pair[2] }
    /^conflict density/ { density = $3 }
    END { print d["events"], d["rooms"], d["students"], mean, density }'
}

echo "measuring the shipped instance" >&2
measure "$INSTANCE" "$RUNS" 1 "$scratch/shipped"
curve_files=()
for size in "${CURVE_SIZES[@]}"; do
  read -r events rooms students <<<"$size"
  file=$scratch/curve$events.ttp
  "$GENERATOR" --events "$events" --rooms "$rooms" --students "$students" \
    "${CURVE_SETTINGS[@]}" "$file"
  echo "measuring the cost curve: $events events" >&2
  measure "$file" "$CURVE_RUNS" 0 "$file.runs"
  curve_files+=("$file")
done

echo
echo "Shipped instance, median, minimum and maximum of $RUNS runs (seconds):"
echo
echo "| phase        | median |    min |    max |"
echo "|--------------|-------:|-------:|-------:|"
column=1
for phase in construction generations total; do
  read -r mid low high < <(stats "$column" "$scratch/shipped")
  printf '| %-12s | %6s | %6s | %6s |\n' "$phase" "$mid" "$low" "$high"
  column=$((column + 1))
done
read -r mid low high < <(stats 6 "$scratch/shipped")
printf '| %-12s | %6s | %6s | %6s |\n' "cpu time" "$mid" "$low" "$high"
read -r mid low high < <(stats 3 "$scratch/shipped")
rss=$(maximum 4 "$scratch/shipped")
echo
awk -v m="$mid" -v lo="$low" -v hi="$high" -v f="$ALLOWED_TIME_FACTOR" -v rss="$rss" \
  -v g="$(maximum 5 "$scratch/shipped")" 'BEGIN {
    printf "generations: %d; spread of the total (max / min): %.2f\n", g, hi / lo
    printf "allowed seconds for the median: %d x %d = %d\n", int(m), f, int(m) * f
    printf "peak resident memory: %.1f MiB (limit 16 MiB)\n", rss / 1024
    print "(cpu time: user and system seconds of the whole run; well below the total when other"
    print " programs share the machine)"
  }'
((${rss%.*} < RSS_LIMIT_KIB)) || echo "WARNING: the peak resident memory is not below 16 MiB"

echo
echo "Cost curve, median of $CURVE_RUNS runs each (seconds; the last row is the shipped instance):"
echo
printf '%s%s\n' "| events | rooms | students | events per student | conflict density | generations |" \
  " construction | generation | total | peak MiB |"
printf '%s%s\n' "|-------:|------:|---------:|-------------------:|-----------------:|------------:|" \
  "-------------:|-----------:|------:|---------:|"
for file in "${curve_files[@]}" "$INSTANCE"; do
  runs=$file.runs
  [[ $file == "$INSTANCE" ]] && runs=$scratch/shipped
  read -r events rooms students attendance density < <(profile "$file")
  printf '| %6s | %5s | %8s | %18s | %16s | %11s | %12s | %10s | %5s | %8.1f |\n' \
    "$events" "$rooms" "$students" "$attendance" "$density" "$(maximum 5 "$runs")" \
    "$(median 1 "$runs")" "$(median 2 "$runs")" "$(median 3 "$runs")" \
    "$(awk -v k="$(maximum 4 "$runs")" 'BEGIN { print k / 1024 }')"
done
