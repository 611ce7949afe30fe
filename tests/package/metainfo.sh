#!/usr/bin/env bash
# The AppStream metainfo is valid, in English and Korean, and agrees with the
# build: its version, its licences, the desktop entry it launches and the
# screenshots it shows.
# usage: metainfo.sh METAINFO DESKTOP-FILE VERSION SCREENSHOT-FOLDER
set -euo pipefail
. "$(dirname "$0")/common.sh"
need_tool appstreamcli
metainfo=$1 desktop=$2 version=$3 screenshots=$4

# --no-net: the screenshots are named by address, and the tests run offline.
report=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) \
    || fail "appstreamcli validate: $report"
case "$report" in
    *"W: "* | *"E: "*) fail "appstreamcli validate: $report" ;;
esac

checks=(
    "<project_license>GPL-3.0-or-later</project_license>"
    "<metadata_license>CC0-1.0</metadata_license>"
    "<release version=\"$version\""
    "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>"
    "<content_rating type=\"oars-"
    "<summary xml:lang=\"ko\">"
    "<p xml:lang=\"ko\">"
    "<caption xml:lang=\"ko\">"
)
for text in "${checks[@]}"; do
    grep -qF "$text" "$metainfo" || fail "$metainfo lacks $text"
done

# Every screenshot named is one of the project's own.
shots=$(grep -oE '<image>[^<]*</image>' "$metainfo" | sed -E 's|.*/([^/<]*)</image>|\1|')
[ -n "$shots" ] || fail "$metainfo shows no screenshot"
for shot in $shots; do
    [ -f "$screenshots/$shot" ] || fail "$metainfo shows $shot, which is not in $screenshots"
done
echo "metainfo: valid, version $version, screenshots:" $shots
