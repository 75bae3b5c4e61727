#!/usr/bin/env bash
# Installs what is needed, builds everything and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
program=build/bin/Pelorian
[ -x "$program" ] || program=build/bin/HalverdinTool
exec "$program" "$@"
