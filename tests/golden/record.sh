#!/usr/bin/env bash
# Re-records every golden trace that this project records itself, from the programs given:
#   record.sh TRACE_PROGRAM [WINDOWS_TRACE_PROGRAM]
# (make golden runs it with build/pendrox-trace and build-windows/pendrox-trace.exe.)
#
# A trace's name says how it was made (tests/golden/README.md):
#   NAME.SEED.trace        pendrox-trace --seed SEED --generations 25 NAME.ttp
#   NAME.SEED.gN.trace     pendrox-trace --seed SEED --generations N NAME.ttp
#   benchmarkinput.trace   pendrox-trace data/benchmarkinput.ttp
#   benchmarkinput.windows.trace  the same from the Windows program under cmake/wine-run, its
#                          line ends made LF
#   NAME.SEED.windows.trace, NAME.SEED.gN.windows.trace  as NAME.SEED.trace and NAME.SEED.gN.trace,
#                          from the Windows program under cmake/wine-run, line ends made LF
# each without its elapsed line. The traces of the independent implementation (the NAME.7 and
# NAME.200480 traces of dense100, dense200, easy150 and singleroom90) are left alone and named at
# the end: a change of the trace format has to be made in them by hand. Without
# WINDOWS_TRACE_PROGRAM the Windows traces are left alone too. Ends by showing what changed
# (git diff --stat) and the lines of docs/workload.md that restate a golden line no longer there.
set -euo pipefail

if (($# < 1 || $# > 2)); then
  echo "usage: tests/golden/record.sh TRACE_PROGRAM [WINDOWS_TRACE_PROGRAM]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
golden=$root/tests/golden
trace_program=$(realpath "$1")
windows_program=${2:+$(realpath "$2")}

independent_names="dense100 dense200 easy150 singleroom90"
independent_seeds="7 200480"

is_independent() {
  local name seed
  for name in $independent_names; do
    for seed in $independent_seeds; do
      [[ $1 == "$name.$seed.trace" ]] && return 0
    done
  done
  return 1
}

# The options that made a golden trace, from its name; fails for a name of no known form.
options_of() {
  local trace=$1 base name seed generations
  base=${trace%.trace}
  if [[ $base =~ ^([a-z0-9]+)\.([0-9]+)\.g([0-9]+)$ ]]; then
    name=${BASH_REMATCH[1]} seed=${BASH_REMATCH[2]} generations=${BASH_REMATCH[3]}
  elif [[ $base =~ ^([a-z0-9]+)\.([0-9]+)$ ]]; then
    name=${BASH_REMATCH[1]} seed=${BASH_REMATCH[2]} generations=25
  else
    echo "record.sh: cannot tell how $trace was made from its name" >&2
    return 1
  fi
  echo "--seed $seed --generations $generations $golden/$name.ttp"
}

# record GOLDEN_FILE COMMAND...: the command's output without its elapsed line and CRs.
record() {
  local file=$1 output
  shift
  output=$(mktemp)
  if ! "$@" > "$output"; then
    echo "record.sh: '$*' failed; $file is left as it was" >&2
    rm -f "$output"
    exit 1
  fi
  tr -d '\r' < "$output" | grep -v '^elapsed ' > "$file"
  rm -f "$output"
  echo "recorded ${file#"$root"/}"
}

cd "$golden"
left_alone=()
for trace in *.trace; do
  case $trace in
    benchmarkinput.trace) record "$golden/$trace" "$trace_program" "$root/data/benchmarkinput.ttp" ;;
    benchmarkinput.windows.trace)
      if [[ -n $windows_program ]]; then
        record "$golden/$trace" "$root/cmake/wine-run" "$windows_program" \
          "$root/data/benchmarkinput.ttp"
      else
        left_alone+=("$trace (no Windows program given)")
      fi
      ;;
    *.windows.trace)
      if [[ -n $windows_program ]]; then
        # shellcheck disable=SC2046
        record "$golden/$trace" "$root/cmake/wine-run" "$windows_program" \
          $(options_of "${trace%.windows.trace}.trace")
      else
        left_alone+=("$trace (no Windows program given)")
      fi
      ;;
    *)
      if is_independent "$trace"; then
        left_alone+=("$trace (independent implementation)")
      else
        # Word splitting of the options is intended: the golden paths hold no blanks.
        # shellcheck disable=SC2046
        record "$golden/$trace" "$trace_program" $(options_of "$trace")
      fi
      ;;
  esac
done

echo
echo "left alone:"
printf '  %s\n' "${left_alone[@]}"

# docs/workload.md restates the shipped instance's population, initial and fingerprint lines.
stale=0
for trace in benchmarkinput.trace benchmarkinput.windows.trace; do
  while IFS= read -r line; do
    if ! grep -qF -- "\`$line\`" "$root/docs/workload.md"; then
      echo "docs/workload.md does not state the line of $trace: $line"
      stale=1
    fi
  done < <(grep -E '^(instance|population|initial|generations|audit|fingerprint) ' "$trace")
done
((stale == 0)) || echo "(update docs/workload.md: The trace)"

if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo
  git -C "$root" diff --stat -- tests/golden
  if git -C "$root" diff --quiet -- tests/golden; then echo "no golden trace changed"; fi
fi
