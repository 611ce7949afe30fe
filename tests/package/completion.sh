#!/usr/bin/env bash
# The bash completion of pagrin-cli offers every option of its help, a movie
# file or folder after -o, pictures and folders elsewhere, nothing after an
# option that takes a number or an address.
# usage: completion.sh PAGRIN-CLI COMPLETION-FILE
set -euo pipefail
. "$(dirname "$0")/common.sh"
cli=$(realpath "$1") completion=$(realpath "$2")

. "$completion"
[ "$(complete -p pagrin-cli)" = "complete -F _pagrin_cli pagrin-cli" ] \
    || fail "$completion does not register _pagrin_cli for pagrin-cli"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
mkdir "my scans" out
touch a.png B.JPG c.tif notes.txt book.swf "my scans/p 1.jpeg"

# Completes the command line given (the last word is the one being typed)
# and prints the offers sorted, separated by "|".
offers()
{
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _pagrin_cli
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | paste -sd'|'
}

expect()
{
    local want=$1
    shift
    local got
    got=$(offers "$@")
    [ "$got" = "$want" ] || fail "completing '$*': offered '$got', expected '$want'"
}

# Every option of the help, and nothing else, after "-".
want_options=$(help_options "$cli" | LC_ALL=C sort | paste -sd'|')
expect "$want_options" pagrin-cli -
expect "--no-natural-sort|--no-resize|--no-sort|--no-split" pagrin-cli -q --no

cases=(
    "B.JPG|a.png|c.tif|my scans|out"        "pagrin-cli -o book.swf @"
    "my scans/p 1.jpeg"                      "pagrin-cli -o book.swf my@scans/"
    "book.swf|my scans|out"                  "pagrin-cli -o @"
    "book.swf|my scans|out"                  "pagrin-cli --output = @"
    "B.JPG|a.png|c.tif|my scans|out"        "pagrin-cli --no-sort @"
    ""                                       "pagrin-cli --jobs @"
    ""                                       "pagrin-cli --max-width @"
    ""                                       "pagrin-cli --parts-url @"
    "B.JPG|a.png|c.tif|my scans|out"        "pagrin-cli -- @"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    want=${cases[i]}
    # Words are split at spaces; "@" stands for the empty word, and inside a
    # word for a space.
    read -ra words <<<"${cases[i + 1]}"
    for j in "${!words[@]}"; do
        if [ "${words[j]}" = @ ]; then words[j]=""; else words[j]=${words[j]//@/ }; fi
    done
    expect "$want" "${words[@]}"
done
echo "completion: options, movie files, pictures and folders"
