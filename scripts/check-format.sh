#!/usr/bin/env bash
# Checks that the C++ sources and headers under the given folders are laid out as clang-format 14
# lays them out with the project's .clang-format; prints the files that differ and fails.
#   scripts/check-format.sh SOURCE_DIR FOLDER...
# Folders that do not exist are skipped. Fails when clang-format 14 is missing: scripts/test.sh
# installs it. To lay a file out: clang-format -i FILE
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 SOURCE_DIR FOLDER..." >&2
    exit 2
fi
cd "$1"
shift

clang_format=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then
        clang_format=$candidate
        break
    fi
done
# Other versions lay some constructs out differently, so only 14 is a fair judge.
if [ -z "$clang_format" ] || ! "$clang_format" --version | grep -q 'version 14\.'; then
    echo "clang-format 14 not found; scripts/test.sh installs it" >&2
    exit 1
fi

folders=()
for folder in "$@"; do
    [ -d "$folder" ] && folders+=("$folder")
done
files=()
if [ ${#folders[@]} -gt 0 ]; then
    # Build folders inside a source folder hold generated code.
    mapfile -d '' files < <(find "${folders[@]}" \
        -type d \( -name build -o -name 'build-*' \) -prune \
        -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "no C++ files found under: $*" >&2
    exit 1
fi

differing=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c \
    '"$0" --style=file --dry-run --Werror "$1" >/dev/null 2>&1 || printf "%s\n" "$1"' \
    "$clang_format" | sort)
if [ -n "$differing" ]; then
    echo "Not laid out as clang-format lays them out (clang-format -i FILE fixes it):"
    printf '%s\n' "$differing"
    exit 1
fi
echo "${#files[@]} files laid out as clang-format lays them out"
