#!/usr/bin/env bash
# Builds Filumen and starts the viewer from the repository root, where it finds shaders/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
# A build directory of its own: the test packages may be missing here, and switching the tests off
# in build/ would leave scripts/test.sh without tests.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DFILUMEN_BENCH=OFF
cmake --build build-run -j "$(nproc)" --target filumen
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no display (DISPLAY is not set); Filumen opens a window and needs one." >&2
    echo "Without a screen, run it on a virtual one: xvfb-run -a scripts/run.sh" >&2
    exit 1
fi

exec build-run/app/filumen
