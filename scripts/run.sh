#!/usr/bin/env bash
# Installs what is missing, builds, prepares the data folder when it has no
# database yet, and runs the panel.
#   --demo  runs it on a throwaway data folder with three simulated modules
#           on 127.0.0.1 whose inputs change every two seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
bin=$root/build

if [ "${1:-}" != "--demo" ]; then
  "$bin/tools/painel-r2t6-init" --if-missing
  exec "$bin/src/painel-r2t6"
fi

demo=$(mktemp -d)
export XDG_DATA_HOME=$demo
"$bin/tools/painel-r2t6-init" --add-module "Portaria:1:127.0.0.1:15001:10001" \
  --add-module "Garagem:2:127.0.0.1:15002:10002" --add-module "Depósito:3:127.0.0.1:15003:10003" >/dev/null
# Inputs walk through a few patterns so the lamps move.
( patterns=(1000 0100 0010 0001 1010 0101 1111 0000)
  i=0
  while true; do
    for m in 0 1 2; do echo "inputs $m ${patterns[$(((i + m * 3) % 8))]}"; done
    i=$((i + 1))
    sleep 2
  done ) | "$bin/tools/painel-r2t6-sim" --module 15001:10001 --module 15002:10002 --module 15003:10003 >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null; pkill -P $$ 2>/dev/null; rm -rf "$demo"' EXIT
echo "Demonstração: clique no nome de cada local para conectar (senha de acesso: 1234)."
"$bin/src/painel-r2t6"
