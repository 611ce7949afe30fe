#!/usr/bin/env bash
# `cmake --install` of the build puts both programs and the decoding worker, the desktop entry, the
# metainfo, the icons, the man pages, the completion and the copyright file
# under the prefix, and nothing else; the installed programs run, and
# AppStream finds the tree consistent (metainfo, desktop entry and icon).
# usage: install_tree.sh BUILD-FOLDER
set -euo pipefail
. "$(dirname "$0")/common.sh"
build=$1

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

got=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
want=$(expected_installed_files | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "installed files differ from the expected list:
$(diff <(echo "$want") <(echo "$got") || true)"

for program in pagrin pagrin-cli; do
    [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done
"$prefix/bin/pagrin-cli" --version | grep -q '^pagrin-cli ' || fail "the installed pagrin-cli does not run"
# The decoding workers run, and refuse to serve anyone but the programs.
for name in pagrin-worker pagrin-picture-worker; do
    worker="$prefix/libexec/pagrin/$name"
    [ -x "$worker" ] || fail "$name is not executable"
    status=0
    "$worker" 2>/dev/null || status=$?
    [ "$status" -eq 2 ] || fail "the installed $name started without its socket ended with $status, not 2"
done
# The picture worker is the quick one: none of the slow libraries is loaded.
if command -v ldd >/dev/null 2>&1; then
    slow=$(ldd "$prefix/libexec/pagrin/pagrin-picture-worker" | grep -E 'poppler|GraphicsMagick|heif|avif|jxl' || true)
    [ -z "$slow" ] || fail "the picture worker loads $slow"
fi
for size in 16 32 48 64 128 256; do
    file "$prefix/share/icons/hicolor/${size}x${size}/apps/pagrin.png" | grep -q "PNG image data, $size x $size," \
        || fail "the ${size}x${size} icon is not a $size-pixel PNG"
done
gzip -t "$prefix"/share/man/man1/*.gz || fail "a man page is not gzipped"

if command -v appstreamcli >/dev/null 2>&1; then
    report=$(appstreamcli validate-tree --no-net --no-color "$prefix" 2>&1) \
        || fail "appstreamcli validate-tree: $report"
else
    echo "appstreamcli is not installed: the tree is not validated"
fi
echo "install tree: $(echo "$got" | wc -l) files as expected"
