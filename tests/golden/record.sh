#!/usr/bin/env bash
# Re-records every golden trace that this project records itself, from the programs given:
#   record.sh TRACE_PROGRAM [wine WINDOWS_TRACE_PROGRAM | native MSVCRT_TRACE_PROGRAM]
# (make golden runs it with build/pendrox-trace, and for the Windows traces either
# build-windows/pendrox-trace.exe under Wine or, where Wine is missing, build/pendrox-trace-msvcrt:
# pendrox-trace with the Microsoft C runtime's generator, built for Linux, which prints the
# Windows program's traces byte for byte.)
#
# A trace's name says how it was made (tests/golden/README.md):
#   NAME.SEED.trace        pendrox-trace --seed SEED --generations 25 NAME.ttp
#   NAME.SEED.gN.trace     pendrox-trace --seed SEED --generations N NAME.ttp
#   benchmarkinput.trace   pendrox-trace data/benchmarkinput.ttp
#   benchmarkinput.windows.trace  the same from the Windows program under cmake/wine-run (its
#                          line ends made LF) or from pendrox-trace-msvcrt
#   NAME.SEED.windows.trace, NAME.SEED.gN.windows.trace  as NAME.SEED.trace and NAME.SEED.gN.trace,
#                          from the Windows program or pendrox-trace-msvcrt, in the same way
# each without its elapsed line. The traces of the independent implementation (the NAME.7 and
# NAME.200480 traces of dense100, dense200, easy150 and singleroom90) are left alone and named at
# the end: the tests hold them only on the kinds of line they hold, so a new kind of line needs
# no change in them. Without a Windows program the Windows traces are left alone too. Ends by
# showing what changed (git diff --stat) and the lines of the documentation that restate a golden
# line no longer there.
set -euo pipefail

usage() {
  echo "usage: tests/golden/record.sh TRACE_PROGRAM [wine WINDOWS_TRACE_PROGRAM | native MSVCRT_TRACE_PROGRAM]" >&2
  exit 2
}
(($# == 1 || $# == 3)) || usage
root=$(cd "$(dirname "$0")/../.." && pwd)
golden=$root/tests/golden
# The document that restates the shipped instance's lines.
document=$root/docs/workload.md
trace_program=$(realpath "$1")
# The command that runs the Windows work, before its options; empty to leave those traces alone.
windows_command=()
if (($# == 3)); then
  case $2 in
    wine) windows_command=("$root/cmake/wine-run" "$(realpath "$3")") ;;
    native) windows_command=("$(realpath "$3")") ;;
    *) usage ;;
  esac
fi

# shellcheck source=tests/golden/trace_options.sh
source "$golden/trace_options.sh"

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
      if ((${#windows_command[@]} > 0)); then
        record "$golden/$trace" "${windows_command[@]}" "$root/data/benchmarkinput.ttp"
      else
        left_alone+=("$trace (no Windows program given)")
      fi
      ;;
    *.windows.trace)
      if ((${#windows_command[@]} > 0)); then
        # shellcheck disable=SC2046
        record "$golden/$trace" "${windows_command[@]}" \
          $(golden_trace_options "${trace%.windows.trace}.trace" "$golden")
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
        record "$golden/$trace" "$trace_program" $(golden_trace_options "$trace" "$golden")
      fi
      ;;
  esac
done

echo
echo "left alone:"
printf '  %s\n' "${left_alone[@]}"

# The document restates the shipped instance's population, initial and fingerprint lines.
stale=0
for trace in benchmarkinput.trace benchmarkinput.windows.trace; do
  while IFS= read -r line; do
    if ! grep -qF -- "\`$line\`" "$document"; then
      echo "${document#"$root"/} does not state the line of $trace: $line"
      stale=1
    fi
  done < <(grep -E '^(instance|population|initial|generations|audit|fingerprint) ' "$trace")
done
((stale == 0)) || echo "(update ${document#"$root"/}: The trace)"

if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo
  git -C "$root" diff --stat -- tests/golden
  if git -C "$root" diff --quiet -- tests/golden; then echo "no golden trace changed"; fi
fi
