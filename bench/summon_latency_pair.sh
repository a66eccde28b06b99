#!/usr/bin/env bash
# The summon latency on X11 (Xvfb, XTest press), on a headless Sway (a
# virtual-keyboard press) and on a headless KWin (a press on the remote-desktop
# portal's keyboard), one right after the other on the same machine and build,
# each as key press to `app_focused` in the page, with insert_text's time.
#   bench/summon_latency_pair.sh [BUILD] [SUMMONS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build/test}" && pwd)
summons=${2:-30}
echo "== X11"
# Each half reports on its own: a failed X11 run still leaves the Sway figures.
"$here/tests/integration/desktop-session.sh" -- python3 "$here/bench/summon_latency.py" "$build" "$summons" \
  | grep -E "input path|insert_text|Error" || echo "the X11 run failed"
for desktop in sway kwin; do
  echo "== $desktop"
  "$here/tests/integration/wayland-session.sh" -- python3 "$here/bench/summon_latency_wayland.py" "$build" "$summons" \
    "$desktop" || echo "the $desktop run failed"
done
