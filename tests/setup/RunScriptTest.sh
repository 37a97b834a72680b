#!/usr/bin/env bash
# scripts/run.sh in a made-up checkout whose install step, cmake and viewer only log how they were
# called: it keeps its install and build steps, then starts the viewer from the checkout's root
# with the FILEs it was given, those named relative to the caller's folder made absolute.
# Usage: RunScriptTest.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
checkout=$scratch/checkout
log=$scratch/calls.log
mkdir -p "$checkout/scripts" "$checkout/build-run/app" "$scratch/bin" "$scratch/caller"
cp "$source_dir/scripts/run.sh" "$checkout/scripts/run.sh"

# stub PATH NAME: a program that appends its name, folder and arguments, one to a line, to the log.
stub() {
    cat > "$1" <<STUB
#!/usr/bin/env bash
{ echo "$2 in \$PWD"; printf '%s\n' "\$@"; } >> "$log"
STUB
    chmod +x "$1"
}
stub "$checkout/scripts/install-deps.sh" install-deps
stub "$scratch/bin/cmake" cmake
stub "$checkout/build-run/app/filumen" filumen

cd "$scratch/caller"
PATH=$scratch/bin:$PATH DISPLAY=:99 ../checkout/scripts/run.sh "flow one.obj" sub/b.trk /data/c.vtk
status=$?

expected="install-deps in $checkout
run
cmake in $checkout
-S
.
-B
build-run
-DCMAKE_BUILD_TYPE=RelWithDebInfo
-DBUILD_TESTING=OFF
-DFILUMEN_BENCH=OFF
cmake in $checkout
--build
build-run
-j
$(nproc)
--target
filumen
filumen in $checkout
$scratch/caller/flow one.obj
$scratch/caller/sub/b.trk
/data/c.vtk"
actual=$(cat "$log")
if [ "$status" -ne 0 ] || [ "$actual" != "$expected" ]; then
    echo "FAILED run.sh ended with $status; calls:"
    diff <(echo "$expected") <(echo "$actual")
    exit 1
fi
echo "ok     run.sh builds and passes its FILEs to the viewer"
