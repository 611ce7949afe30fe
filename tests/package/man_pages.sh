#!/usr/bin/env bash
# The man pages format without a warning, and pagrin-cli.1 describes every
# option and every exit status that `pagrin-cli --help` lists.
# usage: man_pages.sh PAGRIN-CLI MAN-FOLDER
set -euo pipefail
. "$(dirname "$0")/common.sh"
cli=$1 folder=$2

if command -v man >/dev/null 2>&1; then
    for page in "$folder"/pagrin.1 "$folder"/pagrin-cli.1; do
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
            man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) \
            || fail "man cannot format $page: $warnings"
        [ -z "$warnings" ] || fail "$page: $warnings"
    done
else
    echo "man is not installed: the pages are not formatted"
fi

page=$folder/pagrin-cli.1
[ -f "$page.gz" ] || fail "$page.gz was not made"
# The headings of the option and exit status lists: the line after each .TP,
# with roff's \- read as a hyphen.
section_tags()
{
    awk -v want="$1" '
        /^\.SH/ { on = ($0 ~ want) ; next }
        on && tag { print; tag = 0; next }
        on && /^\.TP/ { tag = 1 }' "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g'
}
option_tags=$(section_tags '^\.SH OPTIONS')
status_tags=$(section_tags '^\.SH EXIT STATUS')

missing=()
for option in $(help_options "$cli"); do
    grep -qE "(^|[ ,])$option([ ,=]|$)" <<<"$option_tags" || missing+=("$option")
done
[ ${#missing[@]} -eq 0 ] || fail "$page does not describe: ${missing[*]}"

statuses=$(help_exit_statuses "$cli")
[ -n "$statuses" ] || fail "the help of $cli names no exit status"
for status in $statuses; do
    grep -qE "^\.B $status\$" <<<"$(awk '/^\.SH EXIT STATUS/{on=1;next} /^\.SH/{on=0} on' "$page")" \
        || fail "$page does not describe exit status $status"
done
echo "man pages: every option and exit status of the help described"
