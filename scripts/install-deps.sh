#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing)
# Orvandel needs, skipping those already there. Runs as root or through sudo.
set -euo pipefail

build_packages=(build-essential cmake qt6-base-dev)
test_packages=(googletest libgtest-dev xvfb xauth xdotool x11-utils imagemagick iproute2
               clang libclang-rt-14-dev llvm valgrind desktop-file-utils dpkg-dev libxml2-utils
               libx11-dev)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
