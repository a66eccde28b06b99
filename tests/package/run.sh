#!/usr/bin/env bash
# Checks a built .deb (default: the one `scripts/package deb --preset test` made) and,
# when there is one, the per-user bundle (`scripts/package bundle --preset test`, signed
# with the test build's key pair) in a throw-away desktop session.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../build/test
deb=${1:-$(ls "$build"/packages/*.deb 2>/dev/null | head -1)}
[ -n "$deb" ] || { echo "no package: run scripts/package deb first" >&2; exit 2; }
deb=$(realpath "$deb")
bundle=${2:-$(ls "$build"/bundles/*.tar.zst 2>/dev/null | head -1)}
modules=(test_package)
if [ -n "$bundle" ]; then
  bundle=$(realpath "$bundle")
  modules+=(test_bundle)
  export ORVIK_BUNDLE=$bundle ORVIK_BUNDLE_PUBLIC_KEY=${ORVIK_BUNDLE_PUBLIC_KEY:-$(realpath "$build/update-test-key/orvik-test.pub")}
  export ORVIK_BUNDLE_VERSION=$(basename "$bundle" | sed -n 's/^orvik-ai-\(.*\)-linux-x86_64\.tar\.zst$/\1/p')
fi
cd "$here"
export ORVIK_DEB=$deb PYTHONPATH="$here/../integration" PYTHONDONTWRITEBYTECODE=1
exec "$here/../integration/desktop-session.sh" -- python3 -m unittest -v "${modules[@]}"
