#!/usr/bin/env bash
# Sets up, builds and starts the player on FILE, or on the demo clip the build makes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OV_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --target orlanview
if [ $# -eq 0 ]; then
  set -- "$build/demo/demo.flv"
fi
exec "$build/bin/orlanview" "$@"
