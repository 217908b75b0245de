#!/usr/bin/env bash
# A record survives the panel being killed right after the change that made
# it. The built panel on Xvfb with one simulated module, connected by a click;
# then, again and again: input 1 of the module changes, and the panel is killed
# (SIGKILL) a set time after the tick that read the change (the tick ends with
# the next status request, which the module logs); the panel is started again
# and the file must hold the change's record under the number the run gave it,
# with the settings row numbering the next event after it.
#   bash scripts/kill-after-change.sh [BUILD_DIR] [DELAYS_MS...]
#     default delays: 0 5 20 50 100 300 ms, each 3 times. A record is committed
#     right after the last tick of its poll step, so from one step (300 ms) on
#     every record must be there; a kill within the step may come before it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
bin=$(cd "${1:-$root/build}" && pwd)
shift || true
delays=("$@")
((${#delays[@]})) || delays=(0 5 20 50 100 300)
bash "$root/scripts/deps.sh" xvfb xdotool x11-utils sqlite3

session
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
own_display 1280x1024 || exit 1

one_module
panel_layout 5 975x760 || exit 1

panel=
main_window() { xdotool search --all --onlyvisible --pid "$panel" --name '^Painel de Controle R2T6 - Servidor$' | head -n1; }
start_panel() {
  XDG_DATA_HOME=$work QT_QPA_PLATFORM=xcb "$bin/src/painel-r2t6" >>"$work/panel.log" 2>&1 &
  panel=$!
  pids+=("$panel")
  until_ok 20 '[ -n "$(main_window)" ]'
  local win
  win=$(main_window)
  # Placed and sized once the stored size shows.
  until_ok 10 'eval "$(xdotool getwindowgeometry --shell '"$win"')"; [ "$WIDTH" = 975 ] && [ "$HEIGHT" = 760 ]'
  geometry_of "$win"
  # Connected with a click on the connection cell of position 1.
  local requests cx cy
  requests=$(grep -c '^rx 0 ' "$work/sim.out" || true)
  read -r cx cy <<<"$(panel_cell_point 1 0)"
  xdotool mousemove "$cx" "$cy" click 1  # --sync would wait for a motion that never comes
  until_ok 5 '[ "$(grep -c "^rx 0 " "$work/sim.out")" -gt $((requests + 2)) ]'
}

bits=0000
total=0
found=0
printf '%-10s %-8s %-8s %s\n' "delay_ms" "kills" "found" "numbers"
for delay in "${delays[@]}"; do
  kills=0 hits=0 numbers=
  for _ in 1 2 3; do
    start_panel || { echo "o painel não conectou" >&2 && exit 1; }
    bits=$([ "$bits" = 0000 ] && echo 1000 || echo 0000)
    want="Portaria: E1-$([ "$bits" = 1000 ] && echo ON || echo OFF)"
    # The first request after the module took the command gets the changed
    # reply; the tick that reads it ends with the second one.
    oks=$(grep -c '^ok$' "$work/sim.out" || true)
    sim "inputs 0 $bits"
    until_ok 5 '[ "$(grep -c "^ok$" "$work/sim.out")" -gt '"$oks"' ]'
    t0=$(date +%s%N)
    until awk '/^ok$/ { n++; r = 0; next } n > '"$oks"' && /^rx 0 / { r++ } END { exit !(r >= 2) }' "$work/sim.out"; do
      (($(date +%s%N) - t0 < 5000000000)) || break
      sleep 0.001
    done
    sleep "$(awk -v d="$delay" 'BEGIN { printf "%.3f", d / 1000 }')"
    kill -KILL "$panel"
    wait "$panel" 2>/dev/null || true
    kills=$((kills + 1))
    # The newest record holding the change, and the number after it in the settings row.
    newest=$(q "SELECT Indice FROM BD_Eventos WHERE Descrição = '$want' ORDER BY rowid DESC LIMIT 1;")
    next=$(q "SELECT Ultimo_indice_registrado FROM Bd_Valores ORDER BY rowid LIMIT 1;")
    last=$(q "SELECT Descrição FROM BD_Eventos WHERE Indice = ($next + 200) % 201;")
    if [ "$last" = "$want" ]; then
      hits=$((hits + 1))
      numbers+="$newest "
    fi
    [ "$(q 'PRAGMA integrity_check;')" = ok ] || echo "integrity_check falhou" >&2
  done
  printf '%-10s %-8s %-8s %s\n' "$delay" "$kills" "$hits" "$numbers"
  total=$((total + kills))
  found=$((found + hits))
  if ((delay >= 300 && hits < kills)); then
    echo "FALHOU: um registro com um passo de idade não sobreviveu" >&2
    exit 1
  fi
done
echo "kill-after-change: $found de $total registros encontrados no próximo início"
