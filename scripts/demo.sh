#!/usr/bin/env bash
# Sets up, builds the command and runs the demo session headless on the
# built-in picture; the picture with its stamps is written to demo.png. The
# build says nothing unless it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset release && cmake --build --preset release --target mojistamp; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "demo: the build failed" >&2
    exit 1
fi
build/release/host/mojistamp --headless --script examples/demo.script --out demo.png
echo "demo: wrote demo.png"
