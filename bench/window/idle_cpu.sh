#!/usr/bin/env bash
# The window's figures under a private Xvfb: the CPU it takes while the
# editor waits for 10 s (utime + stime from /proc, in % of one core), and
# the wall time a scripted run of 10 s of machine time takes.
# Usage: bench/window/idle_cpu.sh [path/to/mojistamp]
set -euo pipefail
mojistamp=$(realpath "${1:-build/release/host/mojistamp}")
work=$(mktemp -d)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2> /dev/null &
xvfb=$!
trap 'kill $xvfb 2> /dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy
cd "$work"

# The option panel's three OKs, then the editor waits for a line.
printf 'wait 500\nclick 376 184\nwait 300\nclick 376 184\nwait 300\nclick 376 184\n' > editor.script
"$mojistamp" --script editor.script > /dev/null 2>&1 &
window=$!
sleep 4
ticks=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' "/proc/$window/stat")
sleep 10
after=$(awk '{print $14 + $15}' "/proc/$window/stat")
kill -TERM $window
wait $window || true
echo "editor waiting 10 s: $(( (after - before) * 1000 / ticks / 10 )) ms of CPU a second ($(( (after - before) * 100 / ticks / 10 )) % of one core)"

printf 'wait 10000\nexpect-ended\n' > paced.script
start=$(date +%s%N)
"$mojistamp" --script paced.script > /dev/null 2>&1 || true
end=$(date +%s%N)
echo "10000 ms of machine time took $(( (end - start) / 1000000 )) ms of wall time, start-up included"
