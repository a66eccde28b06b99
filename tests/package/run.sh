#!/usr/bin/env bash
# Checks a built .deb (default: the one `scripts/package deb --preset test` made)
# in a throw-away desktop session.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=${1:-$(ls "$here"/../../build/test/packages/*.deb 2>/dev/null | head -1)}
[ -n "$deb" ] || { echo "no package: run scripts/package deb first" >&2; exit 2; }
deb=$(realpath "$deb")
cd "$here"
export ORVIK_DEB=$deb PYTHONPATH="$here/../integration" PYTHONDONTWRITEBYTECODE=1
exec "$here/../integration/desktop-session.sh" -- python3 -m unittest -v test_package
