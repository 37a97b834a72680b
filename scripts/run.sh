#!/usr/bin/env bash
# Builds Filumen and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DFILUMEN_BENCH=OFF
cmake --build build -j "$(nproc)"
# The viewer window is not there yet: show what the loader makes of a sample instead.
exec build/tools/filumen-info samples/helices.obj
