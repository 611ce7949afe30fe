# Sourced by the packaging tests: failing, skipping, and the facts that the
# installed tree, the package and the documents must agree with.

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# ctest counts exit status 77 as skipped.
need_tool()
{
    command -v "$1" >/dev/null 2>&1 || { echo "skipped: $1 is not installed"; exit 77; }
}

# Every option that `pagrin-cli --help` lists, one a line (-o, --output, ...).
help_options()
{
    "$1" --help | sed -n '/^options:/,/^$/p' | grep -oE '(^|[ ,])--?[a-z][a-z-]*|^  --( |$)' \
        | tr -d ' ,' | sort -u
}

# The exit statuses of the help's last line ("exit status: 0 done, 1 ...").
help_exit_statuses()
{
    "$1" --help | sed -n 's/^exit status: //p' | grep -oE '(^|, )[0-9]+' | tr -d ' ,'
}

# What an installation holds, relative to its prefix.
expected_installed_files()
{
    cat <<'LIST'
bin/pagrin
bin/pagrin-cli
libexec/pagrin/pagrin-picture-worker
libexec/pagrin/pagrin-worker
share/applications/pagrin.desktop
share/metainfo/io.github.pagrin.Pagrin.metainfo.xml
share/man/man1/pagrin.1.gz
share/man/man1/pagrin-cli.1.gz
share/bash-completion/completions/pagrin-cli
share/doc/pagrin/copyright
share/icons/hicolor/16x16/apps/pagrin.png
share/icons/hicolor/32x32/apps/pagrin.png
share/icons/hicolor/48x48/apps/pagrin.png
share/icons/hicolor/64x64/apps/pagrin.png
share/icons/hicolor/128x128/apps/pagrin.png
share/icons/hicolor/256x256/apps/pagrin.png
LIST
}
