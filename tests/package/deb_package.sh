#!/usr/bin/env bash
# CPack makes pagrin_<version>_<arch>.deb of the build: it holds the installed
# tree under usr/, and dpkg-shlibdeps has found its libraries (Qt 6 and
# libjpeg among them).
# usage: deb_package.sh BUILD-FOLDER VERSION
set -euo pipefail
. "$(dirname "$0")/common.sh"
need_tool dpkg-deb
need_tool dpkg-shlibdeps
need_tool file
build=$1 version=$2

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
log=$(cpack --config "$build/CPackConfig.cmake" -B "$out" 2>&1) || fail "cpack failed: $log"
deb=$out/pagrin_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$out")"

listing=$(dpkg-deb -c "$deb")
contents=$(awk '{print $NF}' <<<"$listing" | sed 's|^\./||')
while read -r path; do
    grep -qx "usr/$path" <<<"$contents" || fail "$(basename "$deb") lacks usr/$path"
done < <(expected_installed_files)
# Programs are executable and owned by root.
for program in pagrin pagrin-cli; do
    grep -qE "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" <<<"$listing" \
        || fail "usr/bin/$program is not an executable of root's"
done

fields=(Package Version Architecture Section Maintainer Description Depends)
for field in "${fields[@]}"; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done
[ "$(dpkg-deb -f "$deb" Package)" = pagrin ] || fail "the package is not called pagrin"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
[ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "the package is not in the section graphics"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo qt6-qpa-plugins; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "package: $(basename "$deb"), $(wc -l <<<"$contents") entries; Depends: $depends"
