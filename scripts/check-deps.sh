#!/usr/bin/env bash
# Checks that every system file a build read comes from a package that install-deps.sh installs,
# or from a hard dependency (Depends, Pre-Depends) of one. A file that only a recommended package
# brings, or that no package owns, fails the check: a fresh machine would not have it.
#
# Usage: scripts/check-deps.sh BUILD_DIR [PACKAGE...]
# The files are the headers and sources in the compiler's dependency files (*.o.d) and the
# libraries on the link lines (link.txt) of a build made with CMake's Makefile generator; files
# inside the repository or BUILD_DIR are the project's own. The packages default to
# `scripts/install-deps.sh test --list`. Exits 0 when every file is covered, 1 with one line per
# uncovered file otherwise, 2 on a usage error or when BUILD_DIR holds nothing to check.
set -euo pipefail
export LC_ALL=C

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "Usage: scripts/check-deps.sh BUILD_DIR [PACKAGE...]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(cd "$1" && pwd -P)
shift
if [ $# -gt 0 ]; then
    packages=("$@")
else
    mapfile -t packages < <("$root/scripts/install-deps.sh" test --list)
fi

# Every absolute path after the target in the dependency files.
depfile_paths() {
    find "$build" -name '*.o.d' -exec cat {} + | tr -s ' \\\t' '\n\n\n' | grep '^/' | grep -v ':$' || true
}

# Libraries on the link lines: absolute paths as they are, -lNAME as the compiler finds it. The
# compiler answers a bare name for one outside its search path, which only a -L folder of the
# link line can hold: the build's own.
link_paths() {
    local compiler=${CXX:-c++} token name
    for token in $(find "$build" -name link.txt -exec cat {} + | tr -s ' \t' '\n\n' | sort -u); do
        case "$token" in
        /*.so | /*.so.* | /*.a) echo "$token" ;;
        -l*)
            name=${token#-l}
            { "$compiler" -print-file-name="lib$name.so"; "$compiler" -print-file-name="lib$name.a"; } |
                grep -m 1 '^/' || true
            ;;
        esac
    done
}

# The packages and every package they need, however deep, without recommended ones.
package_closure() {
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances "${packages[@]}" |
        grep -v '^ ' | tr -d '<>' | sed 's/:.*//' | sort -u
}

# "package[, package...]: path" for each path, through one dpkg -S call. Merged /usr: dpkg may
# know a file under /lib that the build read under /usr/lib, or the other way round.
owners() {
    local known
    known=$(dpkg -S "$@" 2>/dev/null | grep -v '^diversion by' || true)
    echo "$known"
    local missing=() path
    mapfile -t missing < <(comm -23 <(printf '%s\n' "$@" | sort -u) <(echo "$known" | sed 's/.*: //' | sort -u))
    [ ${#missing[@]} -eq 0 ] && return
    local aliases=()
    for path in "${missing[@]}"; do
        case "$path" in
        /usr/lib/* | /usr/bin/* | /usr/sbin/*) aliases+=("${path#/usr}") ;;
        /lib/* | /bin/* | /sbin/*) aliases+=("/usr$path") ;;
        *) echo "-: $path" ;;
        esac
    done
    [ ${#aliases[@]} -eq 0 ] && return
    known=$(dpkg -S "${aliases[@]}" 2>/dev/null | grep -v '^diversion by' || true)
    echo "$known"
    comm -23 <(printf '%s\n' "${aliases[@]}" | sort -u) <(echo "$known" | sed 's/.*: //' | sort -u) |
        sed 's/^/-: /'
}

mapfile -t files < <({ depfile_paths; link_paths; } | sort -u | xargs -r realpath -s -m -- | sort -u |
                     grep -v -e "^$root/" -e "^$build/" || true)
if [ ${#files[@]} -eq 0 ]; then
    echo "check-deps: $build holds no dependency files or link lines; build it first" >&2
    exit 2
fi

# An owner list may name several packages (a file shared by the architectures of one package, or
# a directory); one of them in the closure is enough.
problems=$(owners "${files[@]}" | awk -v closure="$(package_closure | tr '\n' ' ')" '
    BEGIN { n = split(closure, names, " "); for (i = 1; i <= n; ++i) wanted[names[i]] = 1 }
    NF == 0 { next }
    {
        split($0, parts, ": "); path = substr($0, length(parts[1]) + 3)
        if (parts[1] == "-") { print path ": no package owns it"; next }
        count = split(parts[1], owned, ", ")
        for (i = 1; i <= count; ++i) { sub(/:.*/, "", owned[i]); if (owned[i] in wanted) next }
        print path ": from " parts[1] ", which install-deps.sh does not install (nor needs through Depends)"
    }' | sort)

if [ -n "$problems" ]; then
    echo "$problems" >&2
    echo "check-deps: $(echo "$problems" | wc -l) of ${#files[@]} system files that the build read are not installed by scripts/install-deps.sh" >&2
    exit 1
fi
echo "check-deps: all ${#files[@]} system files that the build read come from packages install-deps.sh installs"
