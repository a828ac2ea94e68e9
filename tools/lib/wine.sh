# shellcheck shell=bash
# Library of the tools that run Windows programs (sourced): the project's private Wine
# prefix under out/wine, a virtual X display (Xvfb) for windows and dialogs, and one
# persistent wineserver started on that display. Never touches ~/.wine.

# Every test program starts through tools/wine-run, so the steps it takes on each start
# are shell built-ins where they can be: a process started per test costs tens of
# milliseconds on a busy machine, hundreds of tests over.
wine_lib_folder=${BASH_SOURCE[0]%/*}
[ "$wine_lib_folder" != "${BASH_SOURCE[0]}" ] || wine_lib_folder=.
wine_root=$(cd "$wine_lib_folder/../.." && pwd)
# VANTREL_WINE_STATE names another state folder (the demo keeps its own prefix).
wine_state="${VANTREL_WINE_STATE:-$wine_root/out/wine}"
export WINEPREFIX="$wine_state/prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No desktop menu entries, and no offer to download Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d"

wine_64_loader=/usr/lib/wine/wine64

# wine64 <program> [arguments...]: runs a Windows program in the prefix with the 64-bit
# loader, which hands 32-bit programs on to the 32-bit one; Wine's own programs (reg,
# regsvr32) run as 64-bit ones and see the 64-bit registry view. Commands that start a
# program themselves (env, setsid, timeout, exec), and a program started in the background
# whose process id is kept (a function would run in a subshell of another id), name
# "$wine_64_loader".
wine64() { "$wine_64_loader" "$@"; }

# Creates the prefix once: a virtual desktop, so that dialogs get captions and close fast.
wine_create_prefix() {
  [ -f "$WINEPREFIX/.ready" ] && return 0
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  env -u DISPLAY "$wine_64_loader" wineboot -i >/dev/null 2>&1
  env -u DISPLAY "$wine_64_loader" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  env -u DISPLAY "$wine_64_loader" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  # The server of the creation ran without a display; the next one must have it.
  wineserver -k 2>/dev/null || true
  wineserver -w
  touch "$WINEPREFIX/.ready"
}

# Built-ins only: every test's start asks.
wine_display_alive() {
  local display xvfb
  read -r display 2>/dev/null <"$wine_state/display" &&
    read -r xvfb 2>/dev/null <"$wine_state/xvfb.pid" &&
    kill -0 "$xvfb" 2>/dev/null &&
    [ -S "/tmp/.X11-unix/X$display" ]
}

wine_start_display() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  echo $! >"$wine_state/xvfb.pid"
  echo "$n" >"$wine_state/display"
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$n" ] && return 0
    sleep 0.05
  done
  echo "wine-env: Xvfb :$n did not start" >&2
  return 1
}

# Wine names the server's socket folder after the prefix's device and inode numbers, in a
# per-user folder under /tmp.
wine_server_id() {
  printf 'server-%x-%x\n' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")"
}

wine_server_running() {
  compgen -G "/tmp/*wine*/$(wine_server_id)/socket" >/dev/null
}

# Whether the prefix, the display and the wineserver of the last start are all there,
# checked with built-ins only (the server's folder name as that start noted it).
wine_session_ready() {
  local server
  [ -f "$WINEPREFIX/.ready" ] &&
    wine_display_alive &&
    read -r server 2>/dev/null <"$wine_state/server" &&
    compgen -G "/tmp/*wine*/$server/socket" >/dev/null
}

# Makes sure the prefix, the display and the wineserver are there; cheap when they are.
wine_session_start() {
  local display
  if wine_session_ready; then
    read -r display <"$wine_state/display"
    export DISPLAY=":$display"
    return 0
  fi
  mkdir -p "$wine_state"
  # Everything started under the lock closes its descriptor (9>&-): a wineserver or
  # Wine service that inherited it would hold the lock for its whole life.
  (
    flock 9
    wine_create_prefix 9>&-
    if ! wine_display_alive; then
      # A wineserver started on another (or no) display would keep that display.
      wineserver -k 2>/dev/null || true
      wineserver -w 2>/dev/null || true
      wine_start_display 9>&-
    fi
    if ! wine_server_running; then
      DISPLAY=":$(cat "$wine_state/display")" setsid wineserver -p </dev/null >/dev/null 2>&1 9>&-
      # The first program of a server session starts Wine's services, which inherit its
      # standard output: started from here they hold /dev/null, not the pipe of a test
      # runner that would then wait for them to close it.
      DISPLAY=":$(cat "$wine_state/display")" wine64 cmd /c exit </dev/null >/dev/null 2>&1 9>&-
      # Likewise the first program that opens a window starts the desktop process, which
      # lives while any window program runs: a window kept open from here gives it closed
      # output. The session's end closes it.
      DISPLAY=":$(cat "$wine_state/display")" setsid "$wine_64_loader" notepad </dev/null >/dev/null 2>&1 9>&- &
      for _ in $(seq 100); do
        pgrep -f 'explorer.exe /desktop' >/dev/null && break
        sleep 0.1
      done
    fi
    wine_server_id >"$wine_state/server"
  ) 9>"$wine_state/lock"
  read -r display <"$wine_state/display"
  export DISPLAY=":$display"
}

# Ends the wineserver and the display of this prefix.
wine_session_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -f "$wine_state/xvfb.pid" ]; then
    kill "$(cat "$wine_state/xvfb.pid")" 2>/dev/null || true
    rm -f "$wine_state/xvfb.pid" "$wine_state/display" "$wine_state/server"
  fi
}
