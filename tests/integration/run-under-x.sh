#!/bin/sh
# run-under-x.sh CMD [ARGS...]
# Runs CMD inside a private desktop: an Xvfb server, a D-Bus session (the
# AT-SPI bus starts on demand inside it) and openbox as the window manager.
# Answers CMD's exit status.
set -eu

if [ "${ORVIK_UNDER_X:-}" != 1 ]; then
    export ORVIK_UNDER_X=1
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
        dbus-run-session -- "$0" "$@"
fi

export GDK_BACKEND=x11
unset WAYLAND_DISPLAY NO_AT_BRIDGE || true

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT INT TERM

# Openbox announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    i=$((i + 1))
    if [ "$i" -gt 100 ]; then
        echo "run-under-x: openbox did not start" >&2
        exit 1
    fi
    sleep 0.05
done

status=0
"$@" || status=$?
exit "$status"
