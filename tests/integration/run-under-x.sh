#!/bin/sh
# run-under-x.sh CMD [ARGS...]
# Runs CMD inside a private desktop: an Xvfb server, a D-Bus session (the
# AT-SPI bus starts on demand inside it) and openbox as the window manager.
# Answers CMD's exit status. Runs side by side get displays of their own.
set -eu

if [ "${ORVIK_UNDER_X:-}" != 1 ]; then
    tmp=$(mktemp -d)
    xvfb=""
    trap 'if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi; rm -rf "$tmp"' EXIT INT TERM
    # Xvfb takes the display's lock file (/tmp/.X<n>-lock) atomically and
    # exits when another server holds it, so try numbers until one is ours.
    n=$((20 + $$ % 400))
    tries=0
    while :; do
        tries=$((tries + 1))
        if [ "$tries" -gt 40 ]; then
            echo "run-under-x: no free display for Xvfb:" >&2
            cat "$tmp/xvfb.log" >&2
            exit 1
        fi
        # -noreset: a server that resets when its last client leaves refuses
        # the next one for a moment (our readiness probe is such a client).
        Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset 2>"$tmp/xvfb.log" &
        xvfb=$!
        export DISPLAY=":$n"
        until xprop -root >/dev/null 2>&1 || ! kill -0 "$xvfb" 2>/dev/null; do sleep 0.05; done
        if kill -0 "$xvfb" 2>/dev/null; then break; fi
        wait "$xvfb" 2>/dev/null || true
        xvfb=""
        n=$((n + 1))
    done
    export ORVIK_UNDER_X=1
    status=0
    dbus-run-session -- "$0" "$@" || status=$?
    exit "$status"
fi

export GDK_BACKEND=x11
unset WAYLAND_DISPLAY NO_AT_BRIDGE || true

wm_log=$(mktemp)
openbox --sm-disable >"$wm_log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; rm -f "$wm_log"' EXIT INT TERM

# Openbox announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
deadline=$(($(date +%s) + 60))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! kill -0 "$wm" 2>/dev/null || [ "$(date +%s)" -gt "$deadline" ]; then
        wm_status=0
        kill -0 "$wm" 2>/dev/null || wait "$wm" || wm_status=$?
        echo "run-under-x: openbox did not start on $DISPLAY (status $wm_status):" >&2
        cat "$wm_log" >&2
        exit 1
    fi
    sleep 0.05
done

status=0
"$@" || status=$?
exit "$status"
