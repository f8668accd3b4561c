#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and checks that exactly the
# program, its desktop entry and its icon land there, well formed; then makes
# the Debian package and checks its files and fields. Exits 77 (skip) after
# the install checks where dpkg's tools are missing.
#
# Usage: install_and_package.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
# File lists compare in byte order, whatever the locale.
export LC_ALL=C

build="$1"
version="$2"

scratch=$(mktemp -d "$build/packaging-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# same_lines WHAT EXPECTED ACTUAL: both are sorted lists, one item a line.
same_lines() {
    if [[ "$2" != "$3" ]]; then
        fail "$1 differ from those expected (< expected, > found):"
        diff <(echo "$2") <(echo "$3") || true
    fi
}

# entry_value FILE KEY: KEY's value in the [Desktop Entry] group.
entry_value() {
    awk -F= -v key="$2" '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }
    ' "$1"
}

prefix="$scratch/prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    echo "FAIL: cmake --install failed"
    exit 1
fi

same_lines "installed files" \
    "$(printf '%s\n' bin/orvandel \
                     share/applications/orvandel.desktop \
                     share/icons/hicolor/scalable/apps/orvandel.svg)" \
    "$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)"

[[ -f "$prefix/bin/orvandel" && -x "$prefix/bin/orvandel" ]] ||
    fail "bin/orvandel is not an executable file"
# A run path would make the installed program look for libraries in
# folders of its own before the system's.
if command -v readelf >/dev/null && [[ -f "$prefix/bin/orvandel" ]] &&
        readelf -d "$prefix/bin/orvandel" | grep -Eq '\((RPATH|RUNPATH)\)'; then
    fail "bin/orvandel keeps a run path: $(readelf -d "$prefix/bin/orvandel" | grep -E 'R(UN)?PATH')"
fi

desktop="$prefix/share/applications/orvandel.desktop"
if [[ -f "$desktop" ]]; then
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    else
        echo "desktop-file-validate is not installed: the desktop entry's syntax is not checked"
    fi
    # What a menu needs to list the program and start it.
    while read -r key expected; do
        actual=$(entry_value "$desktop" "$key")
        [[ "$actual" == "$expected" ]] || fail "desktop entry: $key is '$actual', expected '$expected'"
    done <<'KEYS'
Type Application
Name Orvandel
Exec orvandel
Icon orvandel
Terminal false
Categories Network;Utility;
KEYS
    [[ -n "$(entry_value "$desktop" Comment)" ]] || fail "desktop entry: no Comment"
fi

icon="$prefix/share/icons/hicolor/scalable/apps/orvandel.svg"
if [[ -f "$icon" ]]; then
    if command -v xmllint >/dev/null; then
        if xmllint --noout "$icon"; then
            root=$(xmllint --xpath 'concat(namespace-uri(/*), " ", local-name(/*))' "$icon")
            [[ "$root" == "http://www.w3.org/2000/svg svg" ]] ||
                fail "the icon's root element is '$root', not an SVG <svg>"
        else
            fail "the icon is not well-formed XML"
        fi
    else
        echo "xmllint is not installed: only the icon's root element is looked for"
        grep -q '<svg[^>]*xmlns="http://www.w3.org/2000/svg"' "$icon" && grep -q '</svg>' "$icon" ||
            fail "the icon has no SVG root element"
    fi
fi

if ((failures > 0)); then
    exit 1
fi

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: the install tree is right; $tool is not installed to make the package (scripts/install-deps.sh --test)"
        exit 77
    fi
done

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" \
        >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack -G DEB failed"
    exit 1
fi

deb="$scratch/package/orvandel_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f "$deb" ]]; then
    echo "FAIL: no $(basename "$deb"); cpack made:"
    ls "$scratch/package"
    exit 1
fi

# dpkg-deb -c lists: mode owner size date time path.
contents=$(dpkg-deb -c "$deb")
same_lines "files in the package" \
    "$(printf '%s\n' ./usr/bin/orvandel \
                     ./usr/share/applications/orvandel.desktop \
                     ./usr/share/icons/hicolor/scalable/apps/orvandel.svg)" \
    "$(awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | sort)"
grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/orvandel$' <<<"$contents" ||
    fail "the package does not hold ./usr/bin/orvandel as an executable of root's"

field() {
    dpkg-deb -f "$deb" "$1"
}
[[ "$(field Package)" == orvandel ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)', expected '$version'"
[[ "$(field Section)" == net ]] || fail "Section is '$(field Section)'"
maintainer_pattern='^[^<]+ <[^@>]+@[^>]+>$'
[[ "$(field Maintainer)" =~ $maintainer_pattern ]] ||
    fail "Maintainer is '$(field Maintainer)', not a name and an address"
[[ -n "$(field Description)" ]] || fail "no Description"

# The package names, without versions, that the package depends on.
depends=$(field Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (:].*//' | sort -u)
for needed in libqt6widgets6 qt6-qpa-plugins libc6; do
    grep -qx "$needed" <<<"$depends" || fail "Depends does not name $needed: $(field Depends)"
done

if ((failures > 0)); then
    exit 1
fi
echo "PASS: the install tree and $(basename "$deb") hold the program, its desktop entry and its icon"
