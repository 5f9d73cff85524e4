#!/usr/bin/env bash
# The real back end's test hooks (toolkit/RealTest.cpp, namespace realtest)
# and Qt's test library are for the tests and the benchmarks only: neither
# the game's program nor its libraries hold a realtest symbol, and the
# program does not load libQt6Test. Looks at the build in VARNIX_BINARY_DIR
# (ctest sets it), or at the folder given as the argument.
set -u

bin="${1:-${VARNIX_BINARY_DIR:-}}"
if [[ -z $bin || ! -d $bin ]]; then
    echo "check_no_test_hooks_in_game: no build folder (VARNIX_BINARY_DIR): '$bin'" >&2
    exit 1
fi

hooks() {  # the realtest symbols of an executable or an archive
    nm -C "$1" 2>/dev/null | grep -E '[[:space:]]realtest::'
}

status=0
for file in "$bin/varnix" "$bin/libvarnix_game.a" "$bin/toolkit/libvarnix_toolkit.a"; do
    if [[ ! -f $file ]]; then
        echo "check_no_test_hooks_in_game: $file is not built" >&2
        status=1
    elif hooks "$file" | head -5 | grep .; then
        echo "check_no_test_hooks_in_game: $file holds the test hooks (above)" >&2
        status=1
    fi
done
if [[ -f $bin/varnix ]] && readelf -d "$bin/varnix" | grep -F 'libQt6Test'; then
    echo "check_no_test_hooks_in_game: varnix loads Qt's test library" >&2
    status=1
fi
# The check must see what it is meant to see: the hooks' own library holds them.
testing="$bin/toolkit/libvarnix_toolkit_testing.a"
if [[ ! -f $testing ]] || ! hooks "$testing" > /dev/null; then
    echo "check_no_test_hooks_in_game: no realtest symbol found in $testing: the check would miss them" >&2
    status=2
fi
[[ $status -eq 0 ]] && echo "check_no_test_hooks_in_game: varnix and its libraries hold no test hook"
exit $status
