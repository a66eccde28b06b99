#!/usr/bin/env bash
# Runs a command inside a throw-away desktop session: an X server (Xvfb), a
# D-Bus session bus (the AT-SPI bus starts on demand), an unlocked Secret
# Service keyring and the openbox window manager, with a fresh HOME.
# --two-displays runs Xorg's dummy driver instead, with two 1920x1080 outputs
# side by side (a real RandR setup, which Xvfb cannot give). --no-x11 gives
# no display at all, for a compositor the command starts itself (the Wayland tier).
#   desktop-session.sh [--no-keyring] [--no-wm] [--two-displays] [--no-x11] -- COMMAND...
set -euo pipefail
keyring=1 wm=1 two=0 x11=1
while [ $# -gt 0 ]; do
  case "$1" in
    --no-keyring) keyring=0; shift ;;
    --no-wm) wm=0; shift ;;
    --two-displays) two=1; shift ;;
    --no-x11) x11=0; wm=0; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--no-keyring] [--no-wm] [--two-displays] [--no-x11] -- COMMAND..." >&2; exit 2; }

if [ -z "${ORVIK_SESSION_INNER:-}" ]; then
  export ORVIK_SESSION_INNER=1
  session_home=$(mktemp -d /tmp/orvik-home.XXXXXX)
  trap 'rm -rf "$session_home"' EXIT
  export HOME="$session_home" XDG_DATA_HOME="$session_home/.local/share" XDG_CONFIG_HOME="$session_home/.config" \
         XDG_CACHE_HOME="$session_home/.cache" XDG_RUNTIME_DIR="$session_home/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  args=()
  [ $keyring = 0 ] && args+=(--no-keyring)
  [ $wm = 0 ] && args+=(--no-wm)
  if [ $x11 = 0 ]; then
    unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
    dbus-run-session -- "$0" "${args[@]}" -- "$@"
    exit
  fi
  # No notification server: the one installed with KDE's packages, started on
  # demand for a browser, waits a minute for Plasma and holds the session's end up.
  mkdir -p "$XDG_DATA_HOME/dbus-1/services"
  printf '[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n' \
    >"$XDG_DATA_HOME/dbus-1/services/org.freedesktop.Notifications.service"
  if [ $two = 1 ]; then
    exec "$(dirname "$0")/two-displays.sh" dbus-run-session -- "$0" "${args[@]}" -- "$@"
  fi
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "${args[@]}" -- "$@"
fi

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ $keyring = 1 ]; then
  # An unlocked login collection, as on a signed-in desktop.
  eval "$(echo orvik-test | gnome-keyring-daemon --unlock --components=secrets --daemonize)" >/dev/null
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
fi
if [ $wm = 1 ]; then
  openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
fi
export NO_AT_BRIDGE=0 GTK_A11Y=atspi
"$@"
