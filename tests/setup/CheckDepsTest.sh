#!/usr/bin/env bash
# scripts/check-deps.sh must pass this build with the package list of install-deps.sh, and fail
# it, naming the file, when a package that the build needs and nothing else brings is left out.
# Small made-up build folders show the cases a real build may not have.
# Usage: CheckDepsTest.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
check=$source_dir/scripts/check-deps.sh
mapfile -t all_packages < <("$source_dir/scripts/install-deps.sh" test --list)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect NAME STATUS TEXT BUILD PACKAGE...: check-deps on BUILD with PACKAGE... ends with STATUS
# and prints TEXT.
expect() {
    local name=$1 status=$2 text=$3 build=$4
    shift 4
    local output actual
    output=$("$check" "$build" "$@" 2>&1)
    actual=$?
    if [ "$actual" -ne "$status" ] || [[ "$output" != *"$text"* ]]; then
        echo "FAILED $name: status $actual (expected $status), output lacks '$text':"
        echo "$output" | tail -n 5
        failures=$((failures + 1))
    else
        echo "ok     $name"
    fi
}

# The package list without the named one.
without() {
    local package
    for package in "${all_packages[@]}"; do
        [ "$package" != "$1" ] && echo "$package"
    done
}

# removed package | exit status | text of the output. libx11-dev may go: libxrandr-dev depends on
# it. The rest are read by this build and come with no other listed package.
while IFS='|' read -r removed status text; do
    mapfile -t packages < <(without "$removed")
    expect "this build without $removed" "$status" "$text" "$build_dir" "${packages[@]}"
done <<'CASES'
(none)|0|check-deps: all
libx11-dev|0|check-deps: all
libxrandr-dev|1|/usr/include/X11/extensions/Xrandr.h: from libxrandr-dev
libepoxy-dev|1|/usr/include/epoxy/gl.h: from libepoxy-dev
libfast-float-dev|1|/usr/include/fast_float/fast_float.h: from libfast-float-dev
libgtest-dev|1|/usr/include/gtest/gtest.h: from libgtest-dev
CASES

# A made-up build: a library under /usr/lib that dpkg knows under /lib (merged /usr), a -l
# library found through the compiler, and a header that no package owns.
fake=$scratch/build
mkdir -p "$fake/CMakeFiles/x.dir" "$scratch/include"
touch "$scratch/include/stray.h"
echo "c++ x.o -o x /usr/lib/x86_64-linux-gnu/libm.so.6 -lepoxy" > "$fake/CMakeFiles/x.dir/link.txt"
expect "libraries by merged-/usr path and -l" 0 "check-deps: all" "$fake" libc6 libepoxy-dev
expect "a -l library of a missing package" 1 "libepoxy.so: from libepoxy-dev" "$fake" libc6
printf 'x.o: %s/x.cpp \\\n  %s\n' "$source_dir" "$scratch/include/stray.h" > "$fake/CMakeFiles/x.dir/x.cpp.o.d"
expect "a header no package owns" 1 "$scratch/include/stray.h: no package owns it" "$fake" libc6 libepoxy-dev
expect "a folder without build files" 2 "build it first" "$scratch/include" libc6

[ "$failures" -eq 0 ] || echo "$failures cases failed"
[ "$failures" -eq 0 ]
