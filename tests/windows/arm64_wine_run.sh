#!/usr/bin/env bash
# Starts a Windows program under Wine for ARM64, in a session of tests/windows/arm64_session.sh:
# arm64_wine_run.sh PROGRAM [ARGUMENTS...]
#
# The current folder lies in the session's folder ARM64_TMP (inside the root), PROGRAM there or
# in the source tree (which the session shows at its own path); paths are named to the root's
# Wine as the root sees them. Standard input, standard output and the exit
# status are the program's own; cmake/wine-run (copied into the root by the session) makes the
# session's prefix on first use and keeps its wineserver up between programs.
set -euo pipefail
if [[ -z ${ARM64_ROOT:-} || -z ${ARM64_TMP:-} ]]; then
  echo "arm64_wine_run.sh: runs only in a session of tests/windows/arm64_session.sh" >&2
  exit 1
fi
program=$(realpath "$1")
shift
here=$(pwd -P)
if [[ $here != "$ARM64_TMP" && $here != "$ARM64_TMP"/* ]]; then
  echo "arm64_wine_run.sh: the current folder $here is not in the session's folder $ARM64_TMP" >&2
  exit 1
fi
# The program by its path in the root (the session's folder; the source tree has its own path).
[[ $program == "$ARM64_TMP"/* ]] && program=${program#"$ARM64_ROOT"}
# shellcheck disable=SC2016 # the inner shell expands its arguments
exec chroot "$ARM64_ROOT" /usr/bin/env PENDROX_WINEPREFIX="$WINEPREFIX" TMPDIR=/tmp \
  /bin/bash -c 'cd "$1" && shift && exec pendrox-wine-run "$@"' pendrox-wine-run \
  "${here#"$ARM64_ROOT"}" "$program" "$@"
