#!/usr/bin/env bash
# The panel ended from outside, as a logoff, a shutdown, a kill or a lost
# display end it, then started again: the real program on a real X server
# (Xvfb), one simulated module connected by a click, its inputs changing.
# Checked in the file: an orderly ending (SIGTERM, SIGHUP, SIGINT, the X server
# gone) records the disconnection and ends with status 0 within about 2 s; a
# kill (SIGKILL) loses nothing stored; after either, the next start numbers its
# records after the newest one on file and overwrites none of the ended run's,
# also when the ring was full.
#   bash scripts/e2e-ending.sh [BUILD_DIR]    (default: build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
bin=$(cd "${1:-$root/build}" && pwd)
bash "$root/scripts/deps.sh" xvfb xdotool x11-apps sqlite3

session
checks

own_display 1280x1024 || die "Xvfb não iniciou: $(cat "$work/xvfb.log")"
main_display=$DISPLAY

one_module
panel_layout 5 975x760 || die "sem as medidas da janela (r2t6-layout)"
next_number() { q "SELECT Ultimo_indice_registrado FROM Bd_Valores ORDER BY rowid LIMIT 1"; }
records() { q "SELECT Indice || '|' || Tipo_evento || '|' || Descrição || '|' || Hora_evento FROM BD_Eventos ORDER BY rowid"; }
count_of() { q "SELECT count(*) FROM BD_Eventos WHERE Descrição = '$1'"; }

# start_panel: the panel on the current display, connected to the module, its inputs changed twice.
start_panel() {
  XDG_DATA_HOME=$work QT_QPA_PLATFORM=xcb "$bin/src/painel-r2t6" >"$work/panel.log" 2>&1 &
  panel=$!
  pids+=("$panel")
  until_ok 20 '[ -n "$(panel_window)" ]' || die "a janela principal não apareceu"
  local win
  win=$(panel_window)
  until_ok 10 'geometry_of "$win"; [ "$WIDTH" = 975 ]' || die "tamanho inicial ${WIDTH}x$HEIGHT"
  local before cx cy
  before=$(count_of "Conectado a Portaria")
  read -r cx cy <<<"$(panel_cell_point 1 0)"
  click_at "$cx" "$cy"
  until_ok 5 '[ "$(count_of "Conectado a Portaria")" -gt "$before" ]' || die "o clique não conectou o módulo"
  before=$(count_of "Portaria: E1-ON")
  sim "inputs 0 1000"
  until_ok 5 '[ "$(count_of "Portaria: E1-ON")" -gt "$before" ]' || die "a entrada 1 ligada não foi registrada"
  before=$(count_of "Portaria: E1-OFF")
  sim "inputs 0 0000"
  until_ok 5 '[ "$(count_of "Portaria: E1-OFF")" -gt "$before" ]' || die "a entrada 1 desligada não foi registrada"
}

# The newest record's number, and whether the settings row numbers the next one after it. The newest
# has the latest date and time; within one second the later place (each run's records are a second
# apart, and within a run consecutive records take consecutive places).
newest_number() { q "SELECT Indice FROM BD_Eventos ORDER BY Data_evento DESC, Hora_evento DESC, rowid DESC LIMIT 1"; }
numbered_after_newest() {
  local newest next
  newest=$(newest_number) next=$(next_number)
  [ "$next" = $(((newest + 1) % 201)) ] && ok "próximo número $next, depois do registro mais novo ($newest)" ||
    fail "próximo número $next; o registro mais novo é o $newest"
}

# The next start's first record comes after the newest one and overwrites none of the ended run's.
next_start_keeps() {
  local before after kept
  records >"$work/before.txt"
  sleep 1.1  # the next run's records carry a later second
  start_panel
  kill -TERM "$panel"
  wait "$panel" || true
  records >"$work/after.txt"
  kept=$(grep -cxFf "$work/before.txt" "$work/after.txt" || true)
  before=$(wc -l <"$work/before.txt")
  # A full ring gives up its oldest records to the new run's, one for each.
  after=$(wc -l <"$work/after.txt")
  local added=$((after - before)) new
  new=$(grep -cvxFf "$work/before.txt" "$work/after.txt" || true)
  if [ "$after" -lt 201 ]; then
    [ "$kept" = "$before" ] && ok "o novo início manteve os $before registros anteriores" ||
      fail "o novo início manteve $kept de $before registros"
  else
    [ "$kept" -ge $((before - new - added)) ] && ok "anel cheio: só os $new mais antigos deram lugar aos novos" ||
      fail "anel cheio: $kept mantidos de $before, $new novos"
  fi
  numbered_after_newest
}

# 1. Orderly endings from outside: recorded, stored, status 0, quickly.
for sig in TERM HUP INT; do
  step "SIG$sig com um módulo conectado"
  start_panel
  dis=$(count_of "Desconectado de Portaria")
  t0=$(date +%s%N)
  kill -"$sig" "$panel"
  until_ok 5 '! kill -0 $panel' || die "o painel não terminou com SIG$sig"
  ms=$((($(date +%s%N) - t0) / 1000000))
  status=0
  wait "$panel" || status=$?
  [ "$status" = 0 ] && ok "terminou com código 0 em $ms ms" || fail "terminou com código $status"
  ((ms <= 2500)) || fail "levou $ms ms para terminar"
  [ "$(count_of "Desconectado de Portaria")" = $((dis + 1)) ] && ok "desconexão registrada" ||
    fail "sem registro de desconexão"
  [ ! -s "$db-wal" ] && ok "Bd sozinho tem tudo (sem Bd-wal)" || fail "Bd-wal ficou com $(stat -c %s "$db-wal") bytes"
  numbered_after_newest
done

# 2. A kill: whatever was stored stays, and the next start numbers after it.
step "SIGKILL com um módulo conectado"
start_panel
kill -KILL "$panel"
wait "$panel" 2>/dev/null || true
[ "$(q 'PRAGMA integrity_check')" = ok ] && ok "arquivo íntegro" || fail "integrity_check falhou"
numbered_after_newest
step "novo início depois do SIGKILL"
next_start_keeps

# 3. The same from a full ring.
step "anel cheio (201 registros), SIGKILL, novo início"
sqlite3 "$db" "DELETE FROM BD_Eventos;
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
  INSERT INTO BD_Eventos (Indice, Tipo_evento, Descrição, Data_evento, Hora_evento, Ip_causador, Ns_causador, Acao)
  SELECT i, 'Antigo', 'antigo ' || i, '01/01/2000', '00:00:00', '', '', '' FROM n;
  UPDATE Bd_Valores SET Ultimo_indice_registrado = 150 WHERE rowid = (SELECT min(rowid) FROM Bd_Valores);"
start_panel
kill -KILL "$panel"
wait "$panel" 2>/dev/null || true
[ "$(q 'SELECT count(*) FROM BD_Eventos')" = 201 ] && ok "o anel tem 201 registros" || fail "o anel tem $(q 'SELECT count(*) FROM BD_Eventos')"
numbered_after_newest
next_start_keeps

# 4. The X server goes away under the panel.
step "o servidor X termina com o painel aberto"
own_display 1280x1024 || die "segundo Xvfb não iniciou"
xvfb2=$display_pid
start_panel
dis=$(count_of "Desconectado de Portaria")
kill -TERM "$xvfb2"
until_ok 5 '! kill -0 $panel' || die "o painel não terminou sem o servidor X"
status=0
wait "$panel" || status=$?
[ "$status" = 0 ] && ok "terminou com código 0" || fail "terminou com código $status"
[ "$(count_of "Desconectado de Portaria")" = $((dis + 1)) ] && ok "desconexão registrada" || fail "sem registro de desconexão"
stamp=$(q "SELECT Data_evento || ' ' || Hora_evento FROM BD_Eventos WHERE Indice = (SELECT (Ultimo_indice_registrado + 200) % 201 FROM Bd_Valores ORDER BY rowid LIMIT 1)")
[[ "$stamp" =~ ^[^\ ].*\ [0-9]+:[0-9]+:[0-9]+$ ]] && ok "com data e hora ($stamp)" || fail "data e hora do registro: '$stamp'"
numbered_after_newest
export DISPLAY=$main_display

if ((failures)); then
  echo "fim vindo de fora: $failures verificação(ões) falharam ($(elapsed) s)" >&2
  sed 's/^/   | /' "$work/panel.log" >&2
  exit 1
fi
echo "fim vindo de fora: tudo certo ($(elapsed) s)"
