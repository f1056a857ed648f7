#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A private Windows for tests: a Wine prefix and an Xvfb server of its own, kept in one folder.
#   wine-env.sh start DIR [--server-ends]
#                                  makes DIR, starts its X server and Wine's first start there
#   wine-env.sh run DIR PROGRAM…   runs a Windows program in it; its exit code is the program's
#   wine-env.sh stop DIR           ends everything started in it and removes DIR
# The screen is 1280 x 1024 (the star field fits twice over, with black around it), or
# VELMIRA_WINE_SCREEN (WIDTHxHEIGHTxDEPTH) at the start. VELMIRA_WINE_MONITORS ("1280x1024
# 1024x768") gives a desktop of several monitors instead, side by side from the left, tops in
# line: an Xephyr server with a Xinerama screen each, nested on an Xvfb server that holds them,
# and Wine told to take its monitors from Xinerama (its RandR has one screen only).
# Its Wine server lives until stop, so that a program started just as the one before it
# ended never meets a server on its way out (its client then fails with "Connection reset by
# peer"). With --server-ends it ends 3 s after the last program, as Wine's own does, for a caller
# that waits for that end (`wineserver --wait`) to know that every program of the prefix has
# ended and the registry is on disk.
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
    # A server picks a free display number and says which: SERVER NAME ARGS... starts it.
    server() {
      local name=$1
      shift
      exec {fd}>"$dir/$name.display"
      setsid "$@" -displayfd "$fd" -nolisten tcp >"$dir/$name.log" 2>&1 &
      echo $! >"$dir/$name.pid"
      exec {fd}>&-
      for _ in $(seq 100); do [ -s "$dir/$name.display" ] && break; sleep 0.1; done
      [ -s "$dir/$name.display" ] || { echo "$name did not start" >&2; cat "$dir/$name.log" >&2; exit 1; }
    }
    read -r -a monitors <<<"${VELMIRA_WINE_MONITORS:-}"
    if [ "${#monitors[@]}" -gt 1 ]; then
      screens=()
      left=0
      height=0
      for m in "${monitors[@]}"; do
        screens+=(-origin "$left,0" -screen "$m")
        left=$((left + ${m%x*}))
        [ "${m#*x}" -gt "$height" ] && height=${m#*x}
      done
      server xvfb Xvfb -screen 0 "${left}x${height}x24"
      DISPLAY=":$(head -n1 "$dir/xvfb.display")" server xephyr Xephyr +xinerama "${screens[@]}"
      cp "$dir/xephyr.display" "$dir/display"
    else
      server xvfb Xvfb -screen 0 "${VELMIRA_WINE_SCREEN:-1280x1024x24}"
      cp "$dir/xvfb.display" "$dir/display"
    fi
    export DISPLAY=":$(head -n1 "$dir/display")"
    wineboot --init >"$dir/wineboot.log" 2>&1
    # A program that crashes ends at once, with a backtrace on its standard error, instead of
    # waiting on a crash dialog that nobody closes until the test's timeout.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      >>"$dir/wineboot.log" 2>&1
    if [ "${#monitors[@]}" -gt 1 ]; then
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f >>"$dir/wineboot.log" 2>&1
      # Read when the desktop starts again, with the next program.
      wineserver --kill
    fi
    wineserver --wait
    if [ "${1:-}" != --server-ends ]; then
      wineserver --persistent </dev/null >>"$dir/wineboot.log" 2>&1
      # Wine's own processes (the services, the desktop) live as long, and write where the
      # program that started them does: started here, they keep no test's output open.
      wineboot </dev/null >>"$dir/wineboot.log" 2>&1
    fi
    ;;
  run)
    [ -s "$dir/display" ] || { echo "no Wine environment in $dir (start it first)" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$dir/display")"
    exec wine "$@"
    ;;
  stop)
    wineserver --kill 2>/dev/null || true
    for server in xephyr xvfb; do
      [ -f "$dir/$server.pid" ] && kill "$(cat "$dir/$server.pid")" 2>/dev/null || true
    done
    rm -rf "$dir"
    ;;
  *) echo "usage: wine-env.sh start|run|stop DIR [PROGRAM ARGS...]" >&2; exit 2 ;;
esac
