#!/usr/bin/env bash
# Only the toolkit talks to Qt and SDL: the game's folders include neither.
# Run from the source root (ctest does); an optional argument names another
# root to check.
set -u

root="${1:-.}"
folders=(app engine display computer files dialogs)

# An #include of a Qt header (<QWidget>, <QtCore/...>, "QImage", <qglobal.h>)
# or an SDL header (<SDL.h>, "SDL_audio.h", <SDL2/SDL.h>).
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]((Q[A-Za-z0-9_]*)([/.][^>"]*)?|q[a-z0-9_]+\.h|SDL[A-Za-z0-9_]*\.h|SDL2/[^>"]*)[>"]'

scan() {
    local base="$1"
    local found=0
    for folder in "${folders[@]}"; do
        [ -d "$base/$folder" ] || continue
        if grep -rnE "$pattern" "$base/$folder" \
            --include='*.cpp' --include='*.cc' --include='*.cxx' --include='*.h' --include='*.hpp'; then
            found=1
        fi
    done
    return "$found"
}

# The check must see what it is meant to see: a tree with one forbidden
# include of each kind, and one that is fine.
selftest="$(mktemp -d)"
trap 'rm -rf "$selftest"' EXIT
mkdir -p "$selftest/app" "$selftest/display" "$selftest/files"
for line in '#include <QWidget>' '#include <QtCore/QString>' '#include "QImage"' \
            '#  include <qglobal.h>' '#include <SDL.h>' '#include "SDL_audio.h"' '#include <SDL2/SDL.h>'; do
    printf '%s\n' "$line" > "$selftest/display/bad.cpp"
    if scan "$selftest" > /dev/null; then
        echo "check_no_qt_outside_toolkit: the check misses: $line" >&2
        exit 2
    fi
done
printf '#include <queue>\n#include "toolkit/Vcl.h"\n#include "display/Quirks.h"\n' > "$selftest/display/bad.cpp"
if ! scan "$selftest" > /dev/null; then
    echo "check_no_qt_outside_toolkit: the check flags an allowed include" >&2
    exit 2
fi

if ! scan "$root"; then
    echo "check_no_qt_outside_toolkit: the lines above include Qt or SDL outside toolkit/" >&2
    exit 1
fi
echo "check_no_qt_outside_toolkit: no Qt or SDL include outside toolkit/"
