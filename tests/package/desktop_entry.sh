#!/usr/bin/env bash
# The desktop entry is valid, and each of its texts has a Korean variant.
# usage: desktop_entry.sh DESKTOP-FILE
set -euo pipefail
. "$(dirname "$0")/common.sh"
need_tool desktop-file-validate
entry=$1

report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
# Hints are not errors for the tool, but each one is something to fix.
[ -z "$report" ] || fail "desktop-file-validate: $report"

for key in Name GenericName Comment Keywords; do
    grep -q "^$key=." "$entry" || fail "$entry has no $key"
    grep -q "^$key\[ko\]=." "$entry" || fail "$entry has no $key[ko]"
done
grep -qx 'Exec=pagrin %F' "$entry" || fail "$entry does not start the program pagrin with the files given"
# A file manager offers the program for pictures, comic archives and folders.
for type in image/jpeg image/png image/webp application/vnd.comicbook+zip inode/directory; do
    grep -q "^MimeType=\(.*;\)\?$type;" "$entry" || fail "$entry does not take $type"
done
grep -qx 'Icon=pagrin' "$entry" || fail "$entry does not name the icon pagrin"
echo "desktop entry: valid, in English and Korean"
