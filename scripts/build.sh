#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $OV_BUILD_DIR). Extra arguments go to cmake --build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OV_BUILD_DIR:-$root/build}
jobs=${OV_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" "$@"
