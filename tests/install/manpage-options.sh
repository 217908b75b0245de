#!/usr/bin/env bash
# The manual page of a tool lists exactly the options its --help lists
# (--help is the reference).   manpage-options.sh PROGRAM PAGE[.gz]
set -euo pipefail
help=$(QT_QPA_PLATFORM=offscreen "$1" --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]*' | sort -u)
page=$(zcat -f "$2" | sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z-]*' | sort -u)
if [ "$help" != "$page" ]; then
    echo "$(basename "$1"): options of --help (<) and of $(basename "$2") (>) differ:" >&2
    diff <(echo "$help") <(echo "$page") | grep '^[<>]' >&2
    exit 1
fi
