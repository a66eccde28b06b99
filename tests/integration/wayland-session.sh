#!/usr/bin/env bash
# Runs a command in a throw-away session for the Wayland tier: a fresh HOME,
# a D-Bus session bus (the AT-SPI bus starts on demand) and an unlocked
# Secret Service keyring, with no X11 display. The compositor is the test's
# (sway_session.py), so each test can give it the user's configuration.
#   wayland-session.sh -- COMMAND...
set -euo pipefail
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: $0 -- COMMAND..." >&2; exit 2; }

if [ -z "${ORVIK_SESSION_INNER:-}" ]; then
  export ORVIK_SESSION_INNER=1
  session_home=$(mktemp -d /tmp/orvik-home.XXXXXX)
  trap 'rm -rf "$session_home"' EXIT
  export HOME="$session_home" XDG_DATA_HOME="$session_home/.local/share" XDG_CONFIG_HOME="$session_home/.config" \
         XDG_CACHE_HOME="$session_home/.cache" XDG_RUNTIME_DIR="$session_home/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
  dbus-run-session -- "$0" -- "$@"
  exit
fi

eval "$(echo orvik-test | gnome-keyring-daemon --unlock --components=secrets --daemonize)" >/dev/null
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
export NO_AT_BRIDGE=0 GTK_A11Y=atspi
"$@"
