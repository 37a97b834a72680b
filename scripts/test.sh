#!/usr/bin/env bash
# Builds Filumen and runs every test: once in a normal build, once more under AddressSanitizer +
# UBSan (all but the end-to-end test); the tests that open windows run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
# Every system header and library that build read must come from a package install-deps.sh
# installs, or a fresh machine could not build it.
scripts/check-deps.sh build
# -noreset: by default the server resets whenever its last client leaves, and a test that connects
# during that reset fails to open the display.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --test-dir build --output-on-failure -j "$jobs"

# The window, render and UI tests as well. The end-to-end test is left out: the sanitized viewer
# draws well below the frame rate at which Dear ImGui takes the test's double clicks.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFILUMEN_SANITIZE=ON -DFILUMEN_GUI=ON \
      -DFILUMEN_BENCH=OFF
cmake --build build-asan -j "$jobs"
sanitized_ctest() {
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --test-dir build-asan --output-on-failure "$@"
}
# At each test's exit LeakSanitizer stops all threads to look for leaks; under load its tracer now
# and then crashes ("Tracer caught signal 11") after the test itself has passed. When that is in
# the log, the failed tests run once more, and any that fails again fails the run.
if ! sanitized_ctest -j "$jobs" --label-exclude end-to-end; then
    grep -q "Tracer caught signal" build-asan/Testing/Temporary/LastTest.log
    sanitized_ctest --rerun-failed
fi
