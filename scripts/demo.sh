#!/usr/bin/env bash
# Sets up, builds and runs the demo session on the built-in picture; the
# picture with its stamps is written to demo.png. With a display the demo
# plays in the window in real time, to be watched; without one it runs
# headless.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release
cmake --build --preset release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    build/release/host/mojistamp --script examples/demo.script --out demo.png
else
    build/release/host/mojistamp --headless --script examples/demo.script --out demo.png
fi
echo "demo: wrote demo.png"
