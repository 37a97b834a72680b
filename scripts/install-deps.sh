#!/usr/bin/env bash
# Installs the Debian packages Filumen needs, only those that are missing.
# Usage: scripts/install-deps.sh [run|test] [--list]
# --list prints the package names, one a line, and installs nothing (scripts/check-deps.sh reads
# them).
set -euo pipefail

# libxrandr-dev: GLFW's native-access header includes X11/extensions/Xrandr.h, and libglfw3-dev
# only recommends the package.
packages=(cmake g++ pkg-config libglfw3-dev libepoxy-dev glslang-dev glslang-tools libimgui-dev libstb-dev
          libfast-float-dev libx11-dev libxrandr-dev libgl1-mesa-dri)
if [ "${1:-run}" = test ]; then
    packages+=(libgtest-dev libbenchmark-dev xvfb xauth xdotool clang libclang-rt-14-dev)
fi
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
