#!/usr/bin/env bash
# Fails when a file under src/<folder>/ includes a folder its layer may not use.
# Each folder may include itself and the folders listed for it; app/ is the
# composition root and may include everything. Keep this table and the one in
# CODING.md the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
declare -A allowed=(
  [core]="core"
  [storage]="core storage"
  [eventlog]="core storage eventlog"
  [link]="core storage eventlog link"
  [panel]="core storage eventlog link panel"
  [dialogs]="core dialogs"
  [config]="core storage dialogs config"
  [app]="core storage eventlog link panel dialogs config app"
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
[ $status = 0 ] && echo "layers: ok"
exit $status
