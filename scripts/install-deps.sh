#!/usr/bin/env bash
# Installs the Debian packages Filumen needs, only those that are missing.
# Usage: scripts/install-deps.sh [run|test|package] [--list]
# run: building and running the viewer; test: also the tests; package: also cpack's Debian package.
# --list prints the package names, one a line, and installs nothing (scripts/check-deps.sh reads
# them).
set -euo pipefail

# libxrandr-dev: GLFW's native-access header includes X11/extensions/Xrandr.h, and libglfw3-dev
# only recommends the package. help2man makes the man pages from the programs' --help. The FFmpeg
# libraries write filumen-render's movies (H.264 through libavcodec's libx264). python3-matplotlib
# carries the published colour-map tables that the build writes into the renderer
# (render/ColorMaps.h). libzip-dev and nlohmann-json3-dev: the TRX reader's and writer's zip archive
# and JSON header; libexpat1-dev and zlib1g-dev: the VTK XML reader's parser and its compressed
# arrays.
packages=(cmake g++ pkg-config libglfw3-dev libepoxy-dev glslang-dev glslang-tools libimgui-dev libstb-dev
          libfast-float-dev libx11-dev libxrandr-dev libgl1-mesa-dri help2man
          libavformat-dev libavcodec-dev libswscale-dev libavutil-dev python3-matplotlib libzip-dev
          nlohmann-json3-dev libexpat1-dev zlib1g-dev)
# dpkg-dev: cpack computes the package's Depends with its dpkg-shlibdeps. The packaging tests check
# the desktop entry and the MIME type with desktop-file-utils and shared-mime-info. python3-nibabel
# ships the TrackVis files that the reader tests load; python3-vtk9 writes the VTK XML files that the
# reader tests load. ffmpeg's ffprobe reads the movies back.
case "${1:-run}" in
test)
    packages+=(libgtest-dev libbenchmark-dev xvfb xauth xdotool clang libclang-rt-14-dev dpkg-dev
               desktop-file-utils shared-mime-info python3-nibabel python3-vtk9 ffmpeg)
    ;;
package) packages+=(dpkg-dev) ;;
run) ;;
*)
    echo "Usage: scripts/install-deps.sh [run|test|package] [--list]" >&2
    exit 2
    ;;
esac
if [ "${2:-}" = --list ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
