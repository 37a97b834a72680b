#!/usr/bin/env bash
# install: `cmake --install` into a scratch prefix; the installed filumen-render, started from a
# folder without shaders, draws an installed sample exactly as the build tree's does; the desktop
# entry, its icon and MIME type, and the man pages fit the installed programs.
# deb: `cpack -G DEB` makes a package that holds just the installed files and depends on the
# package of every shared library its programs load.
# Usage: PackagingTest.sh install|deb SOURCE_DIR BUILD_DIR BUILT_FILUMEN_RENDER
set -euo pipefail
export LC_ALL=C
case_name=$1
source_dir=$2
build_dir=$3
built_render=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The files an installation holds, relative to the prefix, sorted.
expected_files() {
    local program
    for program in filumen filumen-info filumen-render filumen-generate filumen-convert; do
        echo "bin/$program"
        echo "share/man/man1/$program.1"
    done
    (cd "$source_dir" && find shaders -name '*.hlsl' -o -name '*.hlsli' && find samples -path samples/large -prune -o -type f -print) |
        sed 's|^|share/filumen/|'
    echo share/applications/filumen.desktop
    echo share/icons/hicolor/scalable/apps/filumen.svg
    echo share/mime/packages/filumen.xml
}

# The package that holds path; dpkg may know it under the other name of merged /usr.
owner() {
    local alias=/usr$1
    [[ "$1" == /usr/* ]] && alias=${1#/usr}
    local found
    found=$(dpkg -S "$1" 2>/dev/null || dpkg -S "$alias" 2>/dev/null || echo "no package:")
    echo "${found%%:*}"
}

desktop_key() {
    sed -n "s/^$1=//p" "$2"
}

check_install() {
    local prefix=$scratch/prefix
    cmake --install "$build_dir" --prefix "$prefix" > /dev/null
    diff <(expected_files | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) ||
        fail "the installed files differ from the expected ones (< expected, > installed)"

    mkdir "$scratch/elsewhere"
    local render_arguments=(--size 160x120 --position 0.5,0.6,0.1 --set staticRadius=0.006)
    (cd "$scratch/elsewhere" &&
        "$prefix/bin/filumen-render" "$prefix/share/filumen/samples/helices.obj" "${render_arguments[@]}" \
            -o installed.png) || fail "the installed filumen-render failed"
    (cd "$source_dir" &&
        "$built_render" samples/helices.obj "${render_arguments[@]}" -o "$scratch/built.png") ||
        fail "the build tree's filumen-render failed"
    cmp -s "$scratch/elsewhere/installed.png" "$scratch/built.png" ||
        fail "the installed filumen-render drew another picture than the build tree's"

    local desktop=$prefix/share/applications/filumen.desktop
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects filumen.desktop"
    local command icon mime
    command=$(desktop_key Exec "$desktop" | cut -d ' ' -f 1)
    icon=$(desktop_key Icon "$desktop")
    mime=$(desktop_key MimeType "$desktop" | cut -d ';' -f 1)
    [ -x "$prefix/bin/$command" ] || fail "the desktop entry starts $command, which is not installed"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the icon $icon is not installed"
    update-mime-database "$prefix/share/mime" > "$scratch/mime.log" 2>&1 ||
        { cat "$scratch/mime.log"; fail "update-mime-database rejects filumen.xml"; }
    grep -qx "[0-9]*:$mime:\*\.obj" "$prefix/share/mime/globs2" ||
        fail "the MIME database built from filumen.xml does not give *.obj the type $mime"

    local program
    for program in "$prefix"/bin/*; do
        program=$(basename "$program")
        grep -q "^$program \\\\- " "$prefix/share/man/man1/$program.1" ||
            fail "the man page of $program lacks its NAME line"
    done
}

check_deb() {
    cpack -G DEB -B "$scratch" --config "$build_dir/CPackConfig.cmake" > "$scratch/cpack.log" 2>&1 ||
        { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
    local packages=("$scratch"/filumen_*.deb)
    [ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made no single filumen .deb"
    local deb=${packages[0]}

    diff <(expected_files | sed 's|^|usr/|' | sort) \
         <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./||' | sort) ||
        fail "the package's files differ from the expected ones (< expected, > in the package)"

    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    local depend_names
    depend_names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g')
    ! grep -q -- '-dev$' <<< "$depend_names" || fail "the package depends on a development package"
    # The package of every library a program loads by name, as the dynamic loader finds it here.
    local extracted=$scratch/root library package
    dpkg-deb -x "$deb" "$extracted"
    for library in $(for program in "$extracted"/usr/bin/*; do
                         ldd "$program" | awk -v needed="$(readelf -d "$program" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p')" \
                             'BEGIN { split(needed, names, "\n"); for (i in names) wanted[names[i]] = 1 }
                              $1 in wanted && $3 ~ /^\// { print $3 }'
                     done | sort -u); do
        package=$(owner "$library")
        grep -qxF "$package" <<< "$depend_names" || fail "Depends lacks $package, the package of $library"
    done
}

case "$case_name" in
install) check_install ;;
deb) check_deb ;;
*) fail "unknown case $case_name" ;;
esac
echo "ok     $case_name"
