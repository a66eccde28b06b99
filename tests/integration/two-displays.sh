#!/usr/bin/env bash
# Runs COMMAND with DISPLAY on a private Xorg server (dummy driver) showing two
# 1920x1080 displays side by side: DUMMY0 at 0,0 and DUMMY1 at 1920,0.
#   two-displays.sh COMMAND...
set -euo pipefail
unset DISPLAY
dir=$(mktemp -d /tmp/orvik-xorg.XXXXXX)
cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
CONF
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
# The server takes the display's lock file atomically: the first free number wins.
for n in $(seq 60 99); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xorg ":$n" -config "$dir/xorg.conf" -noreset -nolisten tcp -logfile "$dir/xorg.log" >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 100); do
    xdpyinfo -display ":$n" >/dev/null 2>&1 && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if xdpyinfo -display ":$n" >/dev/null 2>&1; then
    export DISPLAY=":$n"
    break
  fi
  server=
done
[ -n "${DISPLAY:-}" ] && [ -n "$server" ] || { echo "two-displays: no Xorg server started (see $dir/xorg.log)" >&2; exit 1; }
xrandr --newmode 1920x1080 173.00 1920 2048 2248 2576 1080 1083 1088 1120 -hsync +vsync
for out in DUMMY0 DUMMY1; do xrandr --addmode "$out" 1920x1080; done
xrandr --fb 3840x1080 --output DUMMY0 --mode 1920x1080 --pos 0x0 --primary --output DUMMY1 --mode 1920x1080 --pos 1920x0
# A full query makes the server probe its outputs again; clients that ask only for the
# current state (GDK) see the second display after it.
xrandr -q >/dev/null
"$@"
