#!/usr/bin/env bash
# Two first starts from the menu at once (a double click) on a fresh data
# folder, eight times: the folder is prepared once and is complete, one
# panel opens, and the other start says the panel is already open. A launcher
# that does not wait for the preparation lock failed 57 of 80 such rounds
# (four runs of twenty): eight rounds all miss it about once in 20000 runs.
#   firststart.sh LAUNCHER PANEL WINDOWPROBE [ROUNDS]
# The programs run offscreen under the window probe, which reports every
# window and answers the launcher's boxes as the operator would.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/lib/session.sh
. "$root/scripts/lib/session.sh"
launcher_built=$(realpath "$1") panel=$(realpath "$2") probe=$(realpath "$3") rounds=${4:-8}

session
checks
# The launcher finds the panel where the package installs them both.
mkdir -p "$work/usr/libexec/painel-r2t6" "$work/usr/bin"
cp "$launcher_built" "$work/usr/libexec/painel-r2t6/"
ln -s "$panel" "$work/usr/bin/painel-r2t6"
launcher=$work/usr/libexec/painel-r2t6/painel-r2t6-launcher
caption='Painel de Controle R2T6 - Servidor'
open_already='O Painel de Controle R2T6 já está aberto.'
prepared='Pasta de dados preparada: '

# The data folder's parent is new and deep: making it widens the moment
# between a launcher's look for the database and the database's creation, so
# that the two starts meet there in most rounds rather than in a few.
deep=$(printf 'p/%.0s' $(seq 200))
for round in $(seq "$rounds"); do
  xdg=$work/xdg$round/$deep
  log=$work/probe$round.log
  data=$xdg/QLM_RediruZedozeda_T6
  : >"$log"
  started=()
  for _ in 1 2; do
    XDG_DATA_HOME=$xdg QT_QPA_PLATFORM=offscreen LD_PRELOAD=$probe R2T6_PROBE_OUT=$log \
      "$launcher" >>"$work/out$round.log" 2>&1 &
    started+=("$!")
    pids+=("$!")
  done
  # Settled: the panel's main window is up and the other start has said its
  # word, or both have ended. One start ending is not enough: when the second
  # launcher looks at the panel's lock just as the first launcher's panel
  # reaches it, that panel is the one that says it is already open and ends,
  # while the second launcher's panel is still behind its three-second splash
  # (counting then found no main window, in 2 of 20 rounds).
  settled() {
    grep -q " r2t6::TQLM_Mobile | $caption |" "$log" && grep -qF "| $open_already" "$log" && return 0
    ! kill -0 "${started[0]}" && ! kill -0 "${started[1]}"
  }
  until_ok 60 settled || true
  sleep 0.5 # a late box would show now

  problems=()
  windows=$(grep -c " r2t6::TQLM_Mobile | $caption |" "$log" || true)
  [ "$windows" = 1 ] || problems+=("$windows janelas principais")
  boxes=$(grep -c "painel-r2t6-launcher QMessageBox |.*| $prepared" "$log" || true)
  [ "$boxes" = 1 ] || problems+=("$boxes avisos de pasta preparada")
  others=$(grep ' QMessageBox |' "$log" | grep -vF "| $open_already" | grep -vc "| $prepared" || true)
  [ "$others" = 0 ] || problems+=("outras caixas: $(grep ' QMessageBox |' "$log" | grep -vF "| $open_already" | grep -v "| $prepared" | tr '\n' ' ')")
  grep -qF "| $open_already" "$log" || problems+=("a outra execução não disse que o painel já está aberto")
  for f in Bd LedON_azul.png LedOFF_azul.png LedON_verde.png LedOFF_verde.png; do
    [ -s "$data/$f" ] || problems+=("falta $f")
  done
  [ "$(head -c 15 "$data/Bd" 2>/dev/null)" = "SQLite format 3" ] || problems+=("Bd não é um banco de dados")
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${started[@]}" 2>/dev/null || true
  if ((${#problems[@]})); then
    fail "rodada $round: ${problems[*]}"
    sed 's/^/   | /' "$log" "$work/out$round.log" >&2
  fi
done
((failures == 0)) || { echo "primeira execução dupla: $failures de $rounds rodadas falharam ($(elapsed) s)" >&2; exit 1; }
ok "$rounds rodadas: uma pasta completa, um painel, a outra execução diz que já está aberto ($(elapsed) s)"
