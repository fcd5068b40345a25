#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OV_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "${OV_JOBS:-$(nproc)}" "$@"
