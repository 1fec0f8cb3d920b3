#!/usr/bin/env bash
# Configures and builds one preset (default: "default"), all of it or the given targets, showing
# the build's progress. Usage: scripts/build.sh [preset [target ...]]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift $(( $# > 0 ? 1 : 0 ))
scripts/setup.sh "$preset"
echo "== configuring build/$preset"
cmake --preset "$preset" >/dev/null
if [ $# -eq 0 ]; then
  echo "== building build/$preset"
  cmake --build --preset "$preset"
else
  echo "== building build/$preset: $*"
  cmake --build --preset "$preset" --target "$@"
fi
