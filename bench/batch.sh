#!/usr/bin/env bash
# The 20-stamp batch run side by side with ImageMagick: mojistamp stamping
# 20 strings (ASCII and kanji, one --stamp each) on a 640 x 400 picture and writing
# the --out PNG, against ImageMagick's convert drawing the same 20 strings
# with 20 -annotate's in a kanji-capable TrueType font on the same picture.
# Each is a whole process (mojistamp with 20 --stamp options); the figure is
# CPU time (user + system), the runs taken in turns so that both see the
# same machine.
#
#   bench/batch.sh [BUILD_DIR [PICTURE [RUNS]]]
#
# BUILD_DIR defaults to build/release, PICTURE to the built-in picture
# (written out first), RUNS to 20. ImageMagick and a Japanese TrueType font
# are installed for this benchmark only when they are missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
picture=${2:-}
runs=${3:-20}
mojistamp=$build/host/mojistamp
# The real ImageMagick, whatever else is called convert on the PATH.
convert=/usr/bin/convert
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf

install_missing() {
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "$@"
}

if [ ! -x "$convert" ]; then
    install_missing imagemagick
fi
if [ ! -f "$font" ]; then
    install_missing fonts-ipafont-gothic
fi
if [ ! -x "$mojistamp" ]; then
    echo "batch.sh: no $mojistamp; build first (cmake --build --preset release)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "$picture" ]; then
    # ESC on the first option dialog ends the run with the picture as it was.
    printf 'wait 500\nkey ESC\n' > "$work/end.script"
    "$mojistamp" --headless --script "$work/end.script" --out "$work/picture.png" > /dev/null
    picture=$work/picture.png
fi

# The 20 strings and where they go: ASCII and kanji in turn, down the screen.
texts=()
for i in $(seq -w 1 20); do
    if [ $((10#$i % 2)) -eq 1 ]; then
        texts+=("Batch line $i: Hello, PC-9801!")
    else
        texts+=("漢字の行 $i 文字を押す")
    fi
done

stamps=()
annotate=()
for i in "${!texts[@]}"; do
    x=$((16 + (i % 2) * 320))
    y=$((8 + (i / 2) * 38))
    stamps+=(--stamp "$x,$y,${texts[$i]}")
    annotate+=(-annotate "+$x+$((y + 16))" "${texts[$i]}")
done

# CPU seconds (user + system) of one command, its output thrown away.
cpu_of() {
    local TIMEFORMAT='%3U %3S'
    local times
    times=$( { time "$@" > /dev/null 2>&1; } 2>&1 )
    awk '{ printf "%.3f", $1 + $2 }' <<< "$times"
}

# --stamp answers the option panel and enters each text as an input method
# commits it; colour 7 is the built-in picture's pale yellow.
run_mojistamp() {
    "$mojistamp" "${stamps[@]}" --color 7 --picture "$picture" --out "$work/mojistamp.png"
}
run_convert() {
    "$convert" "$picture" -font "$font" -pointsize 16 -fill yellow "${annotate[@]}" \
        "$work/convert.png"
}

# Both once untimed, so that neither pays for a cold file cache.
run_mojistamp > /dev/null 2>&1
run_convert > /dev/null 2>&1

mojistamp_total=0
convert_total=0
for _ in $(seq "$runs"); do
    mojistamp_total=$(awk -v a="$mojistamp_total" -v b="$(cpu_of run_mojistamp)" 'BEGIN { print a + b }')
    convert_total=$(awk -v a="$convert_total" -v b="$(cpu_of run_convert)" 'BEGIN { print a + b }')
done

awk -v m="$mojistamp_total" -v c="$convert_total" -v n="$runs" 'BEGIN {
    printf "20-stamp batch run, %d runs each, CPU time a run (user + system):\n", n
    printf "  mojistamp  %7.2f ms\n", 1000 * m / n
    printf "  convert    %7.2f ms\n", 1000 * c / n
    printf "  convert / mojistamp = %.1f x\n", c / m
}'
if [ -n "${KEEP_OUTPUTS:-}" ]; then
    cp "$work/mojistamp.png" "$work/convert.png" "$KEEP_OUTPUTS"/
fi
