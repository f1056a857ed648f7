#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A private Windows for tests: a Wine prefix and an Xvfb server of its own, kept in one folder.
#   wine-env.sh start DIR          makes DIR, starts its X server and Wine's first start there
#   wine-env.sh run DIR PROGRAM…   runs a Windows program in it; its exit code is the program's
#   wine-env.sh stop DIR           ends everything started in it and removes DIR
# The screen is 1280 x 1024 (the star field fits twice over, with black around it), or
# VELMIRA_WINE_SCREEN (WIDTHxHEIGHTxDEPTH) at the start.
set -euo pipefail

command=${1:?usage: wine-env.sh start|run|stop DIR [PROGRAM ARGS...]}
dir=${2:?usage: wine-env.sh start|run|stop DIR [PROGRAM ARGS...]}
shift 2

export WINEPREFIX="$dir/prefix"
export WINEDEBUG=-all
# No .NET or HTML engine to install: the programs under test need neither. No menu builder: a
# shortcut an installer makes stays in the prefix, out of the user's own desktop menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

case "$command" in
  start)
    rm -rf "$dir"
    mkdir -p "$dir"
    # The server picks a free display number and says which.
    exec {fd}>"$dir/display"
    setsid Xvfb -displayfd "$fd" -screen 0 "${VELMIRA_WINE_SCREEN:-1280x1024x24}" -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    exec {fd}>&-
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    DISPLAY=":$(head -n1 "$dir/display")" wineboot --init >"$dir/wineboot.log" 2>&1
    wineserver --wait
    ;;
  run)
    [ -s "$dir/display" ] || { echo "no Wine environment in $dir (start it first)" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$dir/display")"
    exec wine "$@"
    ;;
  stop)
    wineserver --kill 2>/dev/null || true
    [ -f "$dir/xvfb.pid" ] && kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    rm -rf "$dir"
    ;;
  *) echo "usage: wine-env.sh start|run|stop DIR [PROGRAM ARGS...]" >&2; exit 2 ;;
esac
