#!/usr/bin/env bash
# The panel ended from outside, as a logoff, a shutdown, a kill or a lost
# display end it, then started again: the real program on a real X server
# (Xvfb), one simulated module connected by a click, its inputs changing.
# Also the endings that arrive while a box, a dialog or a right-click menu is
# open, the X server lost while the file is held, the exit with
# the file held by another program, and the alarm on a stuck sound device.
# Checked in the file: an orderly ending (SIGTERM, SIGHUP, SIGINT, the X server
# gone) records the disconnection and ends with status 0 within about 2 s; a
# kill (SIGKILL) loses nothing stored; after either, the next start numbers its
# records after the newest one on file and overwrites none of the ended run's,
# also when the ring was full.
#   bash scripts/e2e-ending.sh [BUILD_DIR]    (default: build/)
#   R2T6_ENDING_PARTS="boxes locked ..."   only these parts of the table (see parts_all)
#   R2T6_ENDING_LANES=N   parts run side by side in N lanes, each with its own
#                         X server, simulator and data folder (default 2; 1: one after another)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
bin=$(cd "${1:-$root/build}" && pwd)
bash "$root/scripts/deps.sh" xvfb xdotool x11-apps sqlite3

# The parts of the table, in the order a lane runs them, and how many times
# each starts the panel (what a part costs: the splash alone holds 3 s).
parts_all=(boxes menus exit_click startup_box locked sound signals kill xserver xserver_held)
declare -A starts=([boxes]=7 [menus]=3 [exit_click]=1 [startup_box]=4 [locked]=2 [sound]=1 [signals]=3 [kill]=4 [xserver]=1
  [xserver_held]=1)
read -r -a parts <<<"${R2T6_ENDING_PARTS:-${parts_all[*]}}"
for part in "${parts[@]}"; do
  [ -n "${starts[$part]:-}" ] || {
    echo "parte desconhecida: $part (há: ${parts_all[*]})" >&2
    exit 2
  }
done

session
lanes=${R2T6_ENDING_LANES:-2}
if ((lanes > 1 && ${#parts[@]} > 1)); then
  # Each part to the lane with the fewest starts so far, the costliest first;
  # within a lane the parts keep the table's order.
  load=() lane_of=()
  for ((i = 0; i < lanes; i++)); do load[i]=0; done
  while read -r _ part; do
    least=0
    for ((i = 1; i < lanes; i++)); do ((load[i] < load[least])) && least=$i; done
    lane_of+=("$part:$least")
    load[least]=$((load[least] + starts[$part]))
  done < <(for part in "${parts[@]}"; do echo "${starts[$part]} $part"; done | sort -s -k1,1nr)
  t0=$(date +%s.%N)
  lane_pids=()
  for ((i = 0; i < lanes; i++)); do
    mine=()
    for part in "${parts_all[@]}"; do
      for entry in "${lane_of[@]}"; do [ "$entry" = "$part:$i" ] && mine+=("$part"); done
    done
    ((${#mine[@]})) || continue
    echo "== faixa $((i + 1)): ${mine[*]}"
    R2T6_ENDING_LANES=1 R2T6_ENDING_PARTS="${mine[*]}" bash "$0" "$bin" >"$work/lane$i.log" 2>&1 &
    lane_pids+=("$i:$!")
    pids+=("$!")
  done
  status=0
  for entry in "${lane_pids[@]}"; do
    wait "${entry#*:}" || status=1
    echo "== faixa $((${entry%%:*} + 1))"
    cat "$work/lane${entry%%:*}.log"
  done
  took=$(awk -v s="$t0" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
  ((status == 0)) && echo "fim vindo de fora, $lanes faixas: tudo certo ($took s)" ||
    echo "fim vindo de fora, $lanes faixas: alguma falhou ($took s)" >&2
  exit "$status"
fi

checks

own_display 1280x1024 || die "Xvfb não iniciou: $(cat "$work/xvfb.log")"
main_display=$DISPLAY

one_module
panel_layout 5 975x760 Image1 || die "sem as medidas da janela (r2t6-layout)"
next_number() { q "SELECT Ultimo_indice_registrado FROM Bd_Valores ORDER BY rowid LIMIT 1"; }
records() { q "SELECT Indice || '|' || Tipo_evento || '|' || Descrição || '|' || Hora_evento FROM BD_Eventos ORDER BY rowid"; }
count_of() { q "SELECT count(*) FROM BD_Eventos WHERE Descrição = '$1'"; }

# start_panel: the panel on the current display, connected to the module, its inputs changed twice.
# It is also the next start a row before asked for (next_start_opens).
opens_pending=0
start_panel() {
  HOME=${panel_home:-$HOME} XDG_DATA_HOME=$work QT_QPA_PLATFORM=xcb "$bin/src/painel-r2t6" >"$work/panel.log" 2>&1 &
  panel=$!
  pids+=("$panel")
  until_ok 20 '[ -n "$(panel_window)" ]' || die "a janela principal não apareceu"
  if ((opens_pending)); then
    opens_pending=0
    ok "o próximo início abriu o painel"
  fi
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

# The panel's windows by title (anchored), and its message boxes.
window_named() { xdotool search --all --onlyvisible --pid "$panel" --name "^$1\$" 2>/dev/null | awk 'NR == 1'; }
all_boxes() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Painel R2T6$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w"
  done
}
# The box the operator can answer: the search lists windows from the bottom of
# the stack up, and a box opened under another box blocks the one below it.
box_of() { all_boxes "$1" | tail -n1; }

# ended_in_time T0: the panel ended with status 0 within 2.5 s of T0 (ns).
ended_in_time() {
  until_ok 5 '! kill -0 $panel' || {
    fail "o painel não terminou"
    kill -KILL "$panel" 2>/dev/null || true
  }
  local ms=$((($(date +%s%N) - $1) / 1000000)) status=0
  wait "$panel" || status=$?
  [ "$status" = 0 ] && ok "terminou com código 0 em $ms ms" || fail "terminou com código $status"
  ((ms <= 2500)) || fail "levou $ms ms para terminar"
}
# Every connection of the module followed by its disconnection.
connections_closed() {
  local c d
  c=$(count_of "Conectado a Portaria") d=$(count_of "Desconectado de Portaria")
  [ "$c" = "$d" ] && ok "$c conexões, cada uma com sua desconexão" || fail "$c conexões e $d desconexões"
}
# The next start opens the panel (the lock went with the ended one). A start
# costs seconds (the splash): the next row's own start checks it, when it
# comes before anything changes the file; opens_now starts one of its own.
next_start_opens() { opens_pending=1; }
opens_now() {
  ((opens_pending)) || return 0
  start_panel
  kill -TERM "$panel"
  wait "$panel" || true
}

# Openers of the table's rows: each leaves its window open, the panel connected to the module.
open_connect_password() {
  sqlite3 "$db" "UPDATE Bd_Valores SET Senha_conecta = 'abc' WHERE Ns = '10001'"
  click_at "$cx1" "$cy1"
  until_ok 5 '[ -n "$(window_named "SENHA DE CONEXÃO")" ]'
}
open_no_module_box() {
  local x y
  read -r x y <<<"$(panel_cell_point 2 0)"
  click_at "$x" "$y"
  until_ok 5 '[ -n "$(box_of $panel)" ]'
}
open_access_password() {
  local x y
  read -r x y <<<"$(panel_tab_point 1)"
  click_at "$x" "$y"
  until_ok 5 '[ -n "$(window_named SENHA)" ]'
}
open_clearing_box() {
  open_access_password || return 1
  xdotool windowfocus --sync "$(window_named SENHA)" type 1234
  xdotool key Return
  until_ok 5 '[ -n "$(box_of $panel)" ]'
}
open_report() {
  xdotool key F2
  until_ok 5 '[ -n "$(window_named "Relat.*")" ]'
}
open_delete_password() {
  open_report || return 1
  local X Y WIDTH HEIGHT # the report window's, not the main one's
  geometry_of "$(window_named "Relat.*")"
  # "Apagar" sits at (10, 482) of the report window, 80 × 25.
  click_at $((X + 40)) $((Y + 494))
  until_ok 5 '[ -n "$(window_named SENHA)" ]'
}


# Endings that arrive while a box, a dialog or another window is open: the
# windows close, the sequence runs, nothing is left behind.
part_boxes() {
  local row
  for row in connect_password no_module_box access_password clearing_box report delete_password; do
    step "SIGTERM com $row aberto"
    start_panel
    read -r cx1 cy1 <<<"$(panel_cell_point 1 0)"
    "open_$row" || fail "$row não abriu"
    t0=$(date +%s%N)
    kill -TERM "$panel"
    ended_in_time "$t0"
    connections_closed
    numbered_after_newest
    sqlite3 "$db" "UPDATE Bd_Valores SET Senha_conecta = '' WHERE Ns = '10001'"
    next_start_opens
  done
}
# The panel's open menus: Qt's popups, the windows it shows past the window
# manager (override-redirect).
popup_menus() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$panel" --name '.*' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$w"
  done
}
# right_click_in WINDOW DX DY: a right-click at that point of the window, which opens a menu.
right_click_in() {
  local X Y WIDTH HEIGHT
  geometry_of "$1"
  pointer_to $((X + $2)) $((Y + $3)) && xdotool click 3
  until_ok 5 '[ -n "$(popup_menus)" ]'
}
# Openers of the menus: Qt's own, each running a loop of its own until it is dismissed.
open_help_scrollbar_menu() {
  xdotool key F1
  until_ok 5 '[ -n "$(window_named AJUDA)" ]' || return 1
  local X Y WIDTH HEIGHT
  geometry_of "$(window_named AJUDA)"
  right_click_in "$(window_named AJUDA)" $((WIDTH - 6)) $((HEIGHT / 2))
}
open_help_text_menu() {
  xdotool key F1
  until_ok 5 '[ -n "$(window_named AJUDA)" ]' || return 1
  right_click_in "$(window_named AJUDA)" 100 100
}
open_report_scrollbar_menu() {
  open_report || return 1
  local X Y WIDTH HEIGHT
  geometry_of "$(window_named "Relat.*")"
  # The grid sits 10 from the window's edges, its scroll bar at its right.
  right_click_in "$(window_named "Relat.*")" $((WIDTH - 18)) 240
}

# Endings that arrive while a right-click menu is open: the menu closes, its
# loop returns, and the panel ends as under a box.
part_menus() {
  local row
  for row in help_scrollbar_menu help_text_menu report_scrollbar_menu; do
    step "SIGTERM com o menu de $row aberto"
    start_panel
    "open_$row" || fail "o menu de $row não abriu"
    t0=$(date +%s%N)
    kill -TERM "$panel"
    ended_in_time "$t0"
    connections_closed
    numbered_after_newest
    next_start_opens
  done
}

# The exit image, then at once a click on a connection cell that asks for a
# password: the click starts nothing, and the panel ends as the exit image ends it.
part_exit_click() {
  step "imagem de saída e logo um clique numa conexão com senha"
  start_panel
  sqlite3 "$db" "UPDATE Bd_Valores SET Senha_conecta = 'abc' WHERE Ns = '10001'"
  read -r ix iy <<<"$(panel_widget_point Image1)"
  read -r cx1 cy1 <<<"$(panel_cell_point 1 0)"
  t0=$(date +%s%N)
  click_at "$ix" "$iy"
  click_at "$cx1" "$cy1"
  sleep 0.3
  [ -z "$(window_named "SENHA DE CONEXÃO")" ] && ok "o clique não pediu senha" || fail "o clique pediu a senha de conexão"
  ended_in_time "$t0"
  connections_closed
  numbered_after_newest
  sqlite3 "$db" "UPDATE Bd_Valores SET Senha_conecta = '' WHERE Ns = '10001'"
  next_start_opens
}

# Start-up boxes: a damaged Bd, a Bd without its settings row. The file comes
# back afterwards, as it was.
part_startup_box() {
  local row
  opens_now
  cp "$db" "$work/Bd.good"
  for row in damaged no_settings; do
    step "SIGTERM com a caixa do início aberta ($row)"
    rm -f "$db-wal" "$db-shm"
    case $row in
    damaged) head -c 65536 /dev/urandom >"$db" ;;
    no_settings) sqlite3 "$db" "DELETE FROM Bd_Valores" ;;
    esac
    XDG_DATA_HOME=$work QT_QPA_PLATFORM=xcb "$bin/src/painel-r2t6" >"$work/panel.log" 2>&1 &
    panel=$!
    pids+=("$panel")
    until_ok 20 '[ -n "$(box_of $panel)" ]' || die "a caixa do início não apareceu"
    t0=$(date +%s%N)
    kill -TERM "$panel"
    ended_in_time "$t0"
    flock -n "$data/painel.lock" true && ok "o bloqueio do painel foi solto" || fail "painel.lock ficou preso"
    cp "$work/Bd.good" "$db"
    rm -f "$db-wal" "$db-shm"
    # Here the next start must come before the checks of the file it leaves.
    next_start_opens
    opens_now
    connections_closed
    numbered_after_newest
  done
}

# The exit with the file held by another program: the boxes are at most two
# (one about the lock, the closing one), and none is left once the main window
# has gone.
part_locked() {
  local answered deadline box holder
  local -A shown=() # the boxes by window: one answered twice (a key lost while the panel waits on the file) counts once
  step "saída com o arquivo preso por outro programa"
  start_panel
  exec 5> >(sqlite3 "$db" >/dev/null 2>&1)
  holder=$!
  pids+=("$holder")
  echo "BEGIN IMMEDIATE; SELECT 1;" >&5
  sleep 0.3
  sim "inputs 0 0100"
  # The change cannot be recorded: a box says so. The operator answers it,
  # then clicks the exit image; a click while it is open would not reach the
  # window behind it (the box is modal), and the panel would rightly stay.
  until_ok 10 '[ -n "$(box_of $panel)" ]' || fail "nenhuma caixa sobre o arquivo preso"
  box=$(box_of "$panel")
  sleep 0.3 # the operator reads it
  xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
  shown[$box]=1
  until_ok 5 '[ -z "$(box_of $panel)" ]' || fail "a caixa sobre o arquivo preso não fechou"
  read -r ix iy <<<"$(panel_widget_point Image1)"
  click_at "$ix" "$iy"
  deadline=$(($(date +%s) + 15))
  while kill -0 "$panel" 2>/dev/null && (($(date +%s) < deadline)); do
    if [ -z "$(panel_window)" ] && [ -n "$(all_boxes "$panel")" ]; then
      fail "uma caixa ficou aberta sem a janela principal"
      break
    fi
    box=$(box_of "$panel")
    if [ -n "$box" ]; then
      sleep 0.3 # the operator reads it
      xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
      shown[$box]=1
      until_ok 2 '[ "$(box_of $panel)" != "$box" ]' || true
    fi
    sleep 0.05
  done
  answered=${#shown[@]}
  ((answered <= 2)) && ok "$answered caixa(s) respondida(s)" || fail "$answered caixas para um bloqueio"
  until_ok 5 '! kill -0 $panel' || fail "o painel não terminou depois das caixas"
  kill -KILL "$panel" 2>/dev/null || true
  wait "$panel" || true
  exec 5>&-
  wait "$holder" 2>/dev/null || true
  next_start_opens
}

# The alarm on a sound device that never takes its samples: ALSA's file output
# into a pipe nobody reads (the .asoundrc of a throwaway home). With a watched
# input active the polling goes on at its rate, another input's change is
# recorded within a second, and a signal still ends the panel in time.
part_sound() {
  local polls polls_before before
  step "alarme num dispositivo de som que não anda"
  mkdir -p "$work/home"
  mkfifo "$work/som"
  printf 'pcm.!default { type file slave.pcm "mudo" file "%s" format "raw" }\npcm.mudo { type null }\n' \
    "$work/som" >"$work/home/.asoundrc"
  # The script holds the pipe open (for reading too, so opening it never
  # blocks) and never reads it.
  exec 6<>"$work/som"
  sqlite3 "$db" "UPDATE Bd_Valores SET E1som = 1 WHERE Ns = '10001'"
  panel_home=$work/home
  start_panel
  sim "inputs 0 1000"
  sleep 2 # the pipe fills within a second of beeps
  polls_before=$(grep -c '^rx 0' "$work/sim.out" || true)
  sleep 3
  polls=$(($(grep -c '^rx 0' "$work/sim.out" || true) - polls_before))
  ((polls >= 8)) && ok "$polls pedidos de estado em 3 s" || fail "só $polls pedidos de estado em 3 s"
  before=$(count_of "Portaria: E2-ON")
  sim "inputs 0 1100"
  until_ok 1 '[ "$(count_of "Portaria: E2-ON")" -gt "$before" ]' && ok "a entrada 2 foi registrada em menos de 1 s" ||
    fail "a entrada 2 não foi registrada em 1 s"
  t0=$(date +%s%N)
  kill -TERM "$panel"
  ended_in_time "$t0"
  panel_home=
  sqlite3 "$db" "UPDATE Bd_Valores SET E1som = 0 WHERE Ns = '10001'"
  sim "inputs 0 0000"
  exec 6>&-
}

# Orderly endings from outside: recorded, stored, status 0, quickly.
part_signals() {
  local sig dis ms status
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
}

# A kill: whatever was stored stays, and the next start numbers after it; the
# same from a full ring.
part_kill() {
  step "SIGKILL com um módulo conectado"
  start_panel
  kill -KILL "$panel"
  wait "$panel" 2>/dev/null || true
  [ "$(q 'PRAGMA integrity_check')" = ok ] && ok "arquivo íntegro" || fail "integrity_check falhou"
  numbered_after_newest
  step "novo início depois do SIGKILL"
  next_start_keeps

  step "anel cheio (201 registros), SIGKILL, novo início"
  sqlite3 "$db" "DELETE FROM BD_Eventos;
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
    INSERT INTO BD_Eventos (Indice, Tipo_evento, Descrição, Data_evento, Hora_evento, Ip_causador, Ns_causador, Acao)
    SELECT i, 'Antigo', 'antigo ' || i, '01/01/2000', '00:00:00', '', '', '' FROM n;
    UPDATE Bd_Valores SET Ultimo_indice_registrado = 150 WHERE rowid = (SELECT min(rowid) FROM Bd_Valores);"
  start_panel
  kill -KILL "$panel"
  wait "$panel" 2>/dev/null || true
  [ "$(q 'SELECT count(*) FROM BD_Eventos')" = 201 ] && ok "o anel tem 201 registros" ||
    fail "o anel tem $(q 'SELECT count(*) FROM BD_Eventos')"
  numbered_after_newest
  next_start_keeps
}

# The X server goes away under the panel.
part_xserver() {
  local xvfb2 dis status stamp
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
}

# The X server goes while another program holds the file, after a box about
# it came and went: the disconnection is refused while the exit handler
# stores, and what went wrong goes to the standard error, not to a box.
part_xserver_held() {
  local xvfb2 holder status box before
  step "o servidor X termina com o arquivo preso por outro programa"
  own_display 1280x1024 || die "segundo Xvfb não iniciou"
  xvfb2=$display_pid
  start_panel
  exec 5> >(sqlite3 "$db" >/dev/null 2>&1)
  holder=$!
  pids+=("$holder")
  # Its BEGIN waits for a write of the panel's to end rather than fail.
  echo ".timeout 5000" >&5
  echo "BEGIN IMMEDIATE; SELECT 1;" >&5
  sleep 0.3
  before=$(count_of "Portaria: E2-ON")
  sim "inputs 0 0100"
  until_ok 10 '[ -n "$(box_of $panel)" ]' || fail "nenhuma caixa sobre o arquivo preso"
  box=$(box_of "$panel")
  xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
  until_ok 5 '[ -z "$(box_of $panel)" ]' || fail "a caixa sobre o arquivo preso não fechou"
  # Free for a moment (the waiting record is written), then held again.
  echo "ROLLBACK;" >&5
  until_ok 5 '[ "$(count_of "Portaria: E2-ON")" -gt "$before" ]' || fail "o registro que esperava não foi gravado"
  echo "BEGIN IMMEDIATE; SELECT 1;" >&5
  # Held again once no other writer gets in (the panel may be writing just then).
  until_ok 5 '! sqlite3 "$db" "BEGIN IMMEDIATE; ROLLBACK;" 2>/dev/null' || fail "o arquivo não ficou preso de novo"
  kill -TERM "$xvfb2"
  until_ok 10 '! kill -0 $panel' || fail "o painel não terminou sem o servidor X"
  status=0
  wait "$panel" || status=$?
  [ "$status" = 0 ] && ok "terminou com código 0" || fail "terminou com código $status"
  exec 5>&-
  # The refusal told where someone may read it (the closing's own summary lines aside).
  grep -v '^painel-r2t6:' "$work/panel.log" | grep -q 'bloqueado por outro programa' &&
    ok "a recusa do registro foi para a saída de erro" || fail "a recusa do registro não foi dita na saída de erro"
  wait "$holder" 2>/dev/null || true
  sim "inputs 0 0000"
  export DISPLAY=$main_display
  next_start_opens
}

for part in "${parts_all[@]}"; do
  [[ " ${parts[*]} " == *" $part "* ]] && "part_$part"
done
# The last row's next start, when no later row made it.
opens_now

if ((failures)); then
  echo "fim vindo de fora (${parts[*]}): $failures verificação(ões) falharam ($(elapsed) s)" >&2
  sed 's/^/   | /' "$work/panel.log" >&2
  exit 1
fi
echo "fim vindo de fora (${parts[*]}): tudo certo ($(elapsed) s)"
