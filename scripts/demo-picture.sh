#!/usr/bin/env bash
# Writes docs/demo.png, the demo picture shown in the README: the demo
# session run headless on the built-in picture, exactly as scripts/demo.sh
# runs it. The golden test of the demo compares the program's planes with
# this file, so run this script when a change to what the program leaves in
# video memory is meant, and commit the new picture with that change.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release
cmake --build --preset release --target mojistamp
mkdir -p docs
build/release/host/mojistamp --headless --script examples/demo.script --out docs/demo.png
echo "demo-picture: wrote docs/demo.png"
