#!/usr/bin/env bash
# Installs, with apt-get and only when missing, every Debian package the
# build, the tests and the benchmarks need, and with npm ci the pinned
# tooling of the page's tests (puppeteer-core, which drives Debian's
# Chromium and downloads no browser). Run as root (or with sudo).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    libsdl2-dev libpng-dev libjpeg-dev libtiff-dev libwebp-dev libfreetype-dev libdeflate-dev zlib1g-dev
    xfonts-shinonome libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool clang-14 libclang-rt-14-dev imagemagick python3
    dpkg-dev desktop-file-utils libglib2.0-bin
    emscripten chromium fonts-ipafont-gothic
)
# node and npm, unless a node of 18 or later is there already.
if ! command -v node >/dev/null || ! command -v npm >/dev/null ||
    [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 18 ]; then
    packages+=(nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    echo "setup: installing ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The versions and integrity hashes in package-lock.json, nothing newer;
# no package's install script runs.
cd "$(dirname "$0")/.."
if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --ignore-scripts --no-audit --no-fund
fi
