#!/usr/bin/env bash
# Runs a Windows program under wine for CTest (the cross build's emulator).
#
# One wine prefix per build tree, created once: the first start of wine
# builds the prefix and prints about it, which must not land in a test's
# output. The prefix lives beside the program unless WINEPREFIX is set.
#
#   wine-run.sh PROGRAM [ARGS...]   runs PROGRAM
#   wine-run.sh --prepare           only creates $WINEPREFIX (tools/test does
#                                   it while the native trees build)
set -euo pipefail

program=${1:?usage: wine-run.sh PROGRAM [ARGS...] | --prepare}
prepare_only=0
if [[ $program == --prepare ]]; then
  prepare_only=1
  if [[ -z ${WINEPREFIX:-} ]]; then
    echo "wine-run.sh --prepare: set WINEPREFIX" >&2
    exit 2
  fi
fi

wine_bin=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wine_bin=$(command -v "$candidate")
    break
  fi
done
if [[ -z $wine_bin ]]; then
  echo "wine-run.sh: wine is not installed (apt-get install wine wine64)" >&2
  exit 127
fi

# The build tree is the nearest parent that holds CMakeCache.txt.
if [[ -z ${WINEPREFIX:-} ]]; then
  dir=$(cd "$(dirname "$program")" && pwd)
  while [[ $dir != / && ! -f $dir/CMakeCache.txt ]]; do dir=$(dirname "$dir"); done
  [[ $dir == / ]] && dir=$(cd "$(dirname "$program")" && pwd)
  export WINEPREFIX=$dir/wineprefix
fi
# Quiet wine, and no installer dialogs for components that tests never use.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINELOADER=${WINELOADER:-$wine_bin}
unset DISPLAY

if [[ ! -f $WINEPREFIX/.qorksrx-ready ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    # Tests may start in parallel: one of them creates the prefix.
    flock 9
    if [[ ! -f $WINEPREFIX/.qorksrx-ready ]]; then
      log=$(dirname "$WINEPREFIX")/wineprefix-init.log
      if ! "$wine_bin" wineboot --init >"$log" 2>&1; then
        echo "wine-run.sh: creating the wine prefix failed, see $log" >&2
        exit 1
      fi
      wineserver_bin=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
      "$wineserver_bin" -w || true
      touch "$WINEPREFIX/.qorksrx-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
[[ $prepare_only -eq 0 ]] || exit 0

exec "$wine_bin" "$@"
