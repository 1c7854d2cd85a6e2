# shellcheck shell=bash
# The options that made a golden trace, read from its name (sourced by the scripts that run the
# goldens, not run): golden_trace_options TRACE FOLDER prints the options and the instance,
#   NAME.SEED.trace      --seed SEED --generations 25 FOLDER/NAME.ttp
#   NAME.SEED.gN.trace   --seed SEED --generations N FOLDER/NAME.ttp
# and fails, saying so, for a name of no such form (benchmarkinput.trace is the shipped
# instance's, with the default options).
golden_trace_options() {
  local base=${1%.trace} name seed generations
  if [[ $base =~ ^([a-z0-9]+)\.([0-9]+)\.g([0-9]+)$ ]]; then
    name=${BASH_REMATCH[1]} seed=${BASH_REMATCH[2]} generations=${BASH_REMATCH[3]}
  elif [[ $base =~ ^([a-z0-9]+)\.([0-9]+)$ ]]; then
    name=${BASH_REMATCH[1]} seed=${BASH_REMATCH[2]} generations=25
  else
    echo "${0##*/}: cannot tell how $1 was made from its name" >&2
    return 1
  fi
  echo "--seed $seed --generations $generations $2/$name.ttp"
}
