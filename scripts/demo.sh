#!/usr/bin/env bash
# Sets up, builds and runs the demo session headless on the built-in
# picture; the picture with its stamps is written to demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release
cmake --build --preset release
build/release/host/mojistamp --headless --script examples/demo.script --out demo.png
echo "demo: wrote demo.png"
