#!/usr/bin/env bash
# Installs what is missing, builds, prepares the data folder when it has no
# database yet, and runs the panel.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
"$root/build/tools/painel-r2t6-init" --if-missing
exec "$root/build/src/painel-r2t6"
