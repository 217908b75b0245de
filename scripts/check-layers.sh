#!/usr/bin/env bash
# Fails when a file under src/<folder>/ includes a folder its layer may not use,
# or is not built into its folder's library. Each folder may include itself and
# the folders listed for it; app/ is the composition root and may include
# everything. Keep these tables and the ones in CODING.md the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
declare -A allowed=(
  [core]="core"
  [storage]="core storage"
  [provisioning]="core storage history provisioning"
  [eventlog]="core storage eventlog"
  [history]="core storage history"
  [link]="core storage eventlog link"
  [panel]="core storage eventlog link history panel"
  [dialogs]="core dialogs"
  [config]="core storage dialogs config"
  [app]="core storage eventlog link history panel dialogs config provisioning app"
)
status=0
for dir in "$root"/src/*/; do
  folder=$(basename "$dir")
  if [ -z "${allowed[$folder]+x}" ]; then
    echo "src/$folder: folder missing from the layer table" >&2
    status=1
    continue
  fi
  while IFS=: read -r file line text; do
    used=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
    if [[ " ${allowed[$folder]} " != *" $used "* ]]; then
      echo "${file#"$root"/}:$line: $folder/ may not include $used/" >&2
      status=1
    fi
  done < <(grep -rnE '^\s*#\s*include "[^/"]+/' "$dir" --include='*.h' --include='*.cpp' || true)
done

# Every file of a folder is in one library, its folder's (src/CMakeLists.txt).
# link's socket seam (tcpsocket*) is r2t6_net, built apart without Qt, and
# app/main.cpp alone makes the executable.
declare -A library=(
  [core]=r2t6_core [storage]=r2t6_core [eventlog]=r2t6_core [link]=r2t6_core
  [provisioning]=r2t6_provisioning
  [history]=r2t6_history
  [panel]=r2t6_gui [dialogs]=r2t6_gui [config]=r2t6_gui [app]=r2t6_gui
)
cmake="$root/src/CMakeLists.txt"
# Each source a library lists, as "library path", with the platform variables
# (set(R2T6_..._SOURCES ...), every platform's) expanded.
listed=$(awk '
  /^ *set\(R2T6_[A-Z]+_SOURCES / { v = $1; sub(/^ *set\(/, "", v); for (i = 2; i <= NF; i++) { f = $i; sub(/\)$/, "", f); vars[v] = vars[v] " " f } }
  /^add_library\(/ { lib = $1; sub(/^add_library\(/, "", lib); inlib = 1 }
  inlib { for (i = 1; i <= NF; i++) { w = $i; sub(/\)$/, "", w)
            if (w ~ /^\$\{R2T6_[A-Z]+_SOURCES\}$/) { v = substr(w, 3, length(w) - 3); n = split(vars[v], fs, " "); for (j = 1; j <= n; j++) print lib, fs[j] }
            else if (w ~ /\.(h|cpp)$/) print lib, w } }
  inlib && /\)/ { inlib = 0 }' "$cmake")
for dir in "$root"/src/*/; do
  folder=$(basename "$dir")
  want=${library[$folder]:-}
  if [ -z "$want" ]; then
    echo "src/$folder: folder missing from the library table" >&2
    status=1
    continue
  fi
  for file in "$dir"*.h "$dir"*.cpp; do
    [ -e "$file" ] || continue
    rel=${file#"$root"/src/}
    [ "$rel" = app/main.cpp ] && continue
    libs=$(awk -v f="$rel" '$2 == f { print $1 }' <<<"$listed" | sort -u | tr '\n' ' ')
    case $rel in link/tcpsocket*) expected=r2t6_net ;; *) expected=$want ;; esac
    if [ "$libs" != "$expected " ]; then
      echo "src/$rel: built into '${libs% }', not $expected" >&2
      status=1
    fi
  done
done
[ $status = 0 ] && echo "layers: ok"
exit $status
