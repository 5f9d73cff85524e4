#!/usr/bin/env bash
# The rules library is standard C++ only: every #include in engine/rules/
# names a standard header or one of the library's own headers. Run from the
# source root (or with VARNIX_SOURCE_DIR set).
set -u

root="${VARNIX_SOURCE_DIR:-.}"
dir="$root/engine/rules"
if [ ! -d "$dir" ]; then
    echo "check_rules_std_only: no folder $dir" >&2
    exit 1
fi

shopt -s nullglob
files=("$dir"/*.h "$dir"/*.hpp "$dir"/*.cpp "$dir"/*.cc "$dir"/*.inc)
if [ ${#files[@]} -eq 0 ]; then
    echo "check_rules_std_only: no sources in $dir" >&2
    exit 1
fi

own='GameState\.h|Grid\.h|Prices\.h|Random\.h'
status=0
for f in "${files[@]}"; do
    lineno=0
    while IFS= read -r line || [ -n "$line" ]; do
        lineno=$((lineno + 1))
        # Only preprocessor include lines: '#', optional blanks, 'include'.
        if ! [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include ]]; then
            continue
        fi
        ok=0
        if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([a-z_0-9]+)\>[[:space:]]*(//.*)?$ ]]; then
            # <cstdint>, <random>, <span>: standard headers have lower-case
            # names without a folder or an extension.
            ok=1
        elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(engine/rules/)?($own)\"[[:space:]]*(//.*)?$ ]]; then
            ok=1
        fi
        if [ $ok -eq 0 ]; then
            echo "$f:$lineno: not a standard or rules header: $line"
            status=1
        fi
    done < "$f"
done

if [ $status -eq 0 ]; then
    echo "check_rules_std_only: ${#files[@]} files include standard and own headers only"
fi
exit $status
