#!/usr/bin/env bash
# Sets up, builds and runs the main job: the stand-in viewer loads the plug-in from the install
# tree and plays the demo scenario.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default >/dev/null
stage=build/default/stage
export KQ_REGISTRY="$PWD/$stage/registry.txt"
exec "$stage/bin/quillex-standin" --plugins "$stage/plugins_x64" --scenario scripts/demo.scenario "$@"
