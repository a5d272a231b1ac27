#!/usr/bin/env bash
# Sets up, builds the command and runs the demo session on the built-in
# picture; the picture with its stamps is written to demo.png. With a
# display the demo plays in the window in real time, to be watched; without
# one it runs headless. The build says nothing unless it fails.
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
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    build/release/host/mojistamp --script examples/demo.script --out demo.png
else
    build/release/host/mojistamp --headless --script examples/demo.script --out demo.png
fi
echo "demo: wrote demo.png"
