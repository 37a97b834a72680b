#!/usr/bin/env bash
# Builds Filumen and starts the viewer from the repository root, where it finds shaders/ and keeps
# imgui.ini: scripts/run.sh [FILE...] opens the FILEs as `filumen FILE...` does.
set -euo pipefail

# Files named relative to the folder run.sh was started from, made absolute before the change of
# folder below; options (--help, --version) pass as they are.
arguments=()
for argument in "$@"; do
    case "$argument" in
        /* | -*) arguments+=("$argument") ;;
        *) arguments+=("$PWD/$argument") ;;
    esac
done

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

exec build-run/app/filumen "${arguments[@]}"
