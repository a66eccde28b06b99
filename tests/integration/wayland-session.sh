#!/usr/bin/env bash
# Runs a command in a throw-away session for the Wayland tier: desktop-session.sh's
# fresh HOME, D-Bus session bus and unlocked keyring, with no X11 display. The
# compositor is the test's (sway_session.py), so each test can give it the
# user's configuration.
#   wayland-session.sh -- COMMAND...
exec "$(dirname "$0")/desktop-session.sh" --no-x11 "$@"
