#!/usr/bin/env bash
# Runs the built panel as an operator would: on a real X server (Xvfb, no
# window manager), with one module simulated on 127.0.0.1, driven from outside
# the process by mouse and keyboard events (xdotool). Checks what the module
# receives, what the screen shows and what the database file holds at the end.
#   bash scripts/e2e.sh [BUILD_DIR]    (default: build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
bin=$(cd "${1:-$root/build}" && pwd)
bash "$root/scripts/deps.sh" xvfb xdotool x11-apps x11-utils sqlite3

session

checks

# --- X server of its own.
own_display 1280x1024 || die "Xvfb não iniciou: $(cat "$work/xvfb.log")"
until_ok 10 'xwd -root -silent -out /dev/null' ||
  die "display $DISPLAY não responde"

# --- One simulated module on a free port, at position 1 of a data folder.
one_module
events() { q "SELECT count(*) FROM BD_Eventos WHERE Tipo_evento = '$1' AND Descrição LIKE '$2';"; }

# --- The panel.
# A home of the run's own: the history's export goes to its documents folder.
mkdir -p "$work/home"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work QT_QPA_PLATFORM=xcb \
  "$bin/src/painel-r2t6" >"$work/panel.log" 2>&1 &
panel=$!
pids+=("$panel")
until_ok 20 '[ -n "$(panel_window)" ]' || die "a janela principal não apareceu"
win=$(panel_window)
geometry() { geometry_of "$win"; }
# Start-up has placed and sized the window once the stored size (975 x 760) shows.
until_ok 10 'geometry; [ "$WIDTH" = 975 ] && [ "$HEIGHT" = 760 ]' || die "tamanho inicial ${WIDTH}x$HEIGHT"
ok "janela principal ${WIDTH}x$HEIGHT em $X,$Y"

# A message box of one process: a dialog window bearing the program's name
# (the splash bears it too, but is no dialog).
box_of() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Painel R2T6$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w" && return
  done
}
main_windows() { xdotool search --onlyvisible --name '^Painel de Controle R2T6 - Servidor$' | wc -l; }
# answer_and_end PID: Enter on its box; it ends with status 0.
answer_and_end() {
  xdotool windowfocus --sync "$(box_of "$1")" key Return
  until_ok 10 '! kill -0 '"$1" || return 1
  wait "$1"
}

# 0. A second start on the same data folder opens no second panel: one box
# says the panel is already open, and the program ends once it is answered.
step "segunda execução com o painel aberto"
XDG_DATA_HOME=$work QT_QPA_PLATFORM=xcb "$bin/src/painel-r2t6" >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
if until_ok 10 '[ -n "$(box_of $second)" ]'; then
  ok "uma caixa apareceu"
  answer_and_end "$second" && ok "a segunda execução terminou" || fail "a segunda execução não terminou bem"
else
  fail "a segunda execução não mostrou a caixa"
fi
[ "$(main_windows)" = 1 ] && ok "uma só janela principal" || fail "$(main_windows) janelas principais"
kill "$second" 2>/dev/null || true

# Where things are inside the window at ">5", 975 x 760, as the probe measures them.
panel_layout 5 975x760 ComboBox2 Image1 || die "sem as medidas da janela (r2t6-layout)"
lamp_pixel() { # position row
  local x y
  read -r x y <<<"$(panel_lamp_point "$1" "$2")"
  pixel "$x" "$y"
}
lamps_show() { # position, then the expected pattern of input lamps 1..4 (1 lit, 0 unlit)
  local p=$1 want=$2 lit unlit n c
  shot
  # One lit and one unlit lamp of the pattern give the two colours to compare with.
  lit=$(lamp_pixel "$p" $(($(expr index "$want" 1)))) unlit=$(lamp_pixel "$p" $(($(expr index "$want" 0))))
  [ "$lit" != "$unlit" ] || return 1
  for n in 1 2 3 4; do
    c=$(lamp_pixel "$p" "$n")
    if [ "${want:n-1:1}" = 1 ]; then [ "$c" = "$lit" ] || return 1; else [ "$c" = "$unlit" ] || return 1; fi
  done
}
sim_received() { grep -q "^rx 0 $(hex "$1")\$" "$work/sim.out"; }

# 1. Connect the module with a click on its connection cell.
step "clique na célula de conexão da posição 1"
read -r cx cy <<<"$(panel_cell_point 1 0)"
click_at "$cx" "$cy"
if until_ok 5 '[ "$(events Conexão "Conectado a Portaria")" = 1 ]'; then
  ok "registro de conexão gravado"
else
  die "o clique não conectou o módulo (registros: $(q 'SELECT Tipo_evento, Descrição FROM BD_Eventos'))"
fi
until_ok 5 'grep -q "^rx 0 " "$work/sim.out"' && ok "o módulo é consultado" || fail "nenhuma consulta chegou ao módulo"

# 2. The input lamps follow the module's inputs.
step "as lâmpadas de entrada seguem o módulo"
sim "inputs 0 1010"
if until_ok 5 'lamps_show 1 1010' && until_ok 5 '[ "$(events Entrada "Portaria: E1-ON")" -ge 1 ]'; then
  ok "entradas 1010 na tela e registradas"
else
  fail "a tela não mostra as entradas 1010"
fi
sim "inputs 0 0101"
if until_ok 5 'lamps_show 1 0101' && until_ok 5 '[ "$(events Entrada "Portaria: E2-ON")" -ge 1 ]'; then
  ok "entradas 0101 na tela e registradas"
else
  fail "a tela não mostra as entradas 0101"
fi

# 3. A click on output 1 (a switch output) sends the set-outputs command.
step "clique na saída 1 da posição 1"
read -r ox oy <<<"$(panel_cell_point 1 5)"
click_at "$ox" "$oy"
if until_ok 5 'sim_received "<MTCPQLM010100100010001>"'; then
  ok "o módulo recebeu o comando de saídas (rx $(hex "<MTCPQLM010100100010001>"))"
else
  fail "o comando de saídas não chegou ao módulo"
fi
until_ok 5 '[ "$(events Saída "Portaria: S1 ligada")" = 1 ]' && ok "registro da saída gravado" ||
  fail "sem registro da saída"
# The 10 px gap right of the cell (184 wide, its columns 194 apart) is not part of it.
# Two poll rounds after the click: a command sent by it would have come before them.
commands() { grep -c "^rx 0 $(hex '<MTCPQLM010')" "$work/sim.out" || true; }
polls() { grep -c "^rx 0 $(hex '<MTCPQLM9')" "$work/sim.out" || true; }
before=$(commands)
click_at $((X + (cell_x[1] + cell_x[2]) / 2)) "$oy"
seen=$(polls)
until_ok 5 '[ "$(polls)" -ge $((seen + 2)) ]' || fail "o painel parou de consultar o módulo"
[ "$(commands)" = "$before" ] && ok "clique no intervalo entre colunas não faz nada" ||
  fail "clique no intervalo entre colunas enviou um comando"

# 4. F6 opens the history; a period typed in, Filtrar, Exportar: the CSV holds
# the day's events as the tool exports the ring's, and polling went on under
# the window (an input change recorded meanwhile).
step "F6: histórico de eventos, filtrar e exportar"
for _ in 1 2 3; do
  xdotool windowfocus --sync "$win" key F6 2>/dev/null || true
  until_ok 3 '[ -n "$(history_window)" ]' && break
done
hist=$(history_window)
if [ -z "$hist" ]; then
  fail "F6 não abriu o histórico"
else
  geometry_of "$hist"
  HX=$X HY=$Y
  panel_layout 5 975x760 --history "${WIDTH}x$HEIGHT" ComboBox2 Image1 EditDe EditAte ButtonFiltrar ButtonExportar \
    ButtonSair || die "sem as medidas do histórico (r2t6-layout)"
  ok "histórico aberto (${WIDTH}x$HEIGHT)"
  e3=$(events Entrada "Portaria: E3-ON")
  sim "inputs 0 1010"
  until_ok 5 '[ "$(events Entrada "Portaria: E3-ON")" -gt "$e3" ]' && ok "entrada registrada com o histórico aberto" ||
    fail "com o histórico aberto a entrada não foi registrada"
  # exported FROM TO: the period typed into De and Até, Filtrar, Exportar, the
  # box answered; prints the file written.
  exported() {
    local field fx fy
    rm -rf "$work/home/Documents"
    for field in "EditDe:$1" "EditAte:$2"; do
      read -r fx fy <<<"$(history_day_point "${field%%:*}")"
      click_at "$fx" "$fy"
      xdotool type --delay 30 "${field#*:}"
    done
    read -r fx fy <<<"$(history_point ButtonFiltrar)"
    click_at "$fx" "$fy"
    read -r fx fy <<<"$(history_point ButtonExportar)"
    click_at "$fx" "$fy"
    until_ok 10 '[ -n "$(box_of "$panel")" ]' || return 1
    xdotool windowfocus --sync "$(box_of "$panel")" key Return
    find "$work/home/Documents" -name 'Historico R2T6 *.csv'
  }
  # Tomorrow's period first: nothing in it (the window's own period, the last
  # day, would have found the run's events).
  csv=$(exported "$(date -d tomorrow +%d/%m/%Y) 00:00" "$(date -d tomorrow +%d/%m/%Y) 23:59") || true
  [ -n "$csv" ] && [ "$(wc -l <"$csv")" = 1 ] && ok "amanhã: nenhum evento exportado" ||
    fail "amanhã: ${csv:-nenhum arquivo} ($([ -n "$csv" ] && wc -l <"$csv") linhas)"
  today=$(date +%d/%m/%Y)
  csv=$(exported "$today 00:00" "$today 23:59") || true
  "$bin/tools/painel-r2t6-init" --dir "$data" --export-events "$work/ring.csv" >/dev/null 2>&1
  if [ -z "$csv" ]; then
    fail "nenhum arquivo Historico R2T6 *.csv nos documentos"
  elif cmp -s "$csv" "$work/ring.csv"; then
    ok "$(basename "$csv"): os $(($(wc -l <"$csv") - 1)) eventos de hoje, como a ferramenta exporta"
  else
    fail "$(basename "$csv") difere dos eventos de hoje: $(diff <(tr -d '\r' <"$csv") <(tr -d '\r' <"$work/ring.csv") | head -n5)"
  fi
  read -r fx fy <<<"$(history_point ButtonSair)"
  click_at "$fx" "$fy"
  until_ok 5 '[ -z "$(history_window)" ]' && ok "Sair fechou o histórico" || fail "Sair não fechou o histórico"
fi

# 5. The mouse wheel over the tab bar asks for the access password.
step "roda do mouse sobre as abas"
geometry
read -r tx ty <<<"$(panel_tab_point 1)"
pointer_to "$tx" "$ty" && xdotool click 5
password_dialog() { xdotool search --onlyvisible --name '^SENHA$' | awk 'NR == 1'; }
if until_ok 5 '[ -n "$(password_dialog)" ]'; then
  ok "a janela SENHA apareceu"
  xdotool windowfocus "$(password_dialog)" key Escape
  until_ok 5 '[ -z "$(password_dialog)" ]' || fail "a janela SENHA não fechou com Escape"
else
  # The selected tab is drawn lighter than the other one.
  shot
  left=$(pixel $((X + WIDTH / 4)) $((ty - 18))) right=$(pixel "$tx" $((ty - 18)))
  if [ $((16#${right:2:2})) -gt $((16#${left:2:2})) ]; then
    fail "a roda do mouse abriu \"CONFIGURAR\" sem pedir a senha de acesso"
  else
    fail "a roda do mouse sobre as abas não pediu a senha de acesso"
  fi
  # Back to the control tab for the next checks.
  click_at $((X + WIDTH / 4)) "$ty"
fi

# 6. Choosing "03" in the quantity selector gives 592 x 450.
step "seletor de quantidade: \"03\""
geometry
shot
read -r bx by <<<"$(panel_widget_point ComboBox2)"
if [ -z "$bx" ]; then
  fail "seletor de quantidade não encontrado"
else
  windows() { xdotool search --onlyvisible --pid "$panel" | wc -l; }
  shown=$(windows)
  click_at "$bx" "$by"
  # The list is a window of its own; keys typed before it shows would go to the closed box.
  until_ok 5 '[ "$(windows)" -gt "$shown" ]' || fail "a lista do seletor não abriu"
  xdotool key Home Down Down Return
  if until_ok 5 'geometry; [ "$WIDTH" = 592 ] && [ "$HEIGHT" = 450 ]'; then
    ok "janela 592x450"
  else
    fail "\"03\" deixou a janela em ${WIDTH}x$HEIGHT (esperado 592x450)"
  fi
fi

# 7. The exit image ends the program; the file holds the run's records.
step "imagem de saída"
geometry
panel_layout 2 592x450 Image1 || die "sem as medidas da janela (r2t6-layout)"
read -r ix iy <<<"$(panel_widget_point Image1)"
click_at "$ix" "$iy"
if until_ok 10 '! kill -0 $panel'; then
  ok "o programa terminou"
else
  die "o programa não terminou depois da imagem de saída"
fi
wait "$panel" || fail "o programa terminou com código $?"
con=$(events Conexão 'Conectado a Portaria')
dis=$(events Desconexão 'Desconectado de Portaria')
out=$(events Saída 'Portaria: S1 ligada')
[ "$con" = 1 ] && [ "$dis" = 1 ] && [ "$out" = 1 ] &&
  ok "no arquivo: 1 conexão, 1 desconexão, 1 saída" ||
  fail "no arquivo: $con conexão, $dis desconexão, $out saída"
# With the panel closed, Bd alone holds the run: a copy without the log beside it.
mkdir "$work/copy" && cp "$db" "$work/copy/Bd"
alone=$(sqlite3 -readonly "$work/copy/Bd" "SELECT count(*) FROM BD_Eventos WHERE Tipo_evento IN ('Conexão', 'Desconexão', 'Saída');")
[ "$alone" = 3 ] && ok "Bd sozinho (sem Bd-wal) tem os 3 registros" || fail "Bd sozinho (sem Bd-wal) tem $alone dos 3 registros"
qtde=$(q "SELECT Qtde_modulos || ' ' || Form_width || 'x' || Form_heigth FROM Bd_Valores ORDER BY rowid LIMIT 1")
[ "$qtde" = "3 592x450" ] && ok "configurações gravadas: $qtde" || fail "configurações gravadas: $qtde"

# 8. The menu entry's launcher while a panel runs on a folder without its
# database (a panel started from a terminal says the database is missing):
# it prepares nothing; the panel it becomes says the panel is already open.
step "lançador com o painel aberto numa pasta sem banco"
other=$work/other
mkdir -p "$other/QLM_RediruZedozeda_T6"
XDG_DATA_HOME=$other QT_QPA_PLATFORM=xcb "$bin/src/painel-r2t6" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
until_ok 20 '[ -n "$(xdotool search --onlyvisible --pid $first)" ]' || die "o painel não mostrou janela"
# The launcher finds the panel where the package installs them both.
mkdir -p "$work/usr/libexec/painel-r2t6" "$work/usr/bin"
cp "$bin/tools/painel-r2t6-launcher" "$work/usr/libexec/painel-r2t6/"
ln -s "$bin/src/painel-r2t6" "$work/usr/bin/painel-r2t6"
XDG_DATA_HOME=$other QT_QPA_PLATFORM=xcb "$work/usr/libexec/painel-r2t6/painel-r2t6-launcher" >"$work/launcher.log" 2>&1 &
launcher=$!
pids+=("$launcher")
if until_ok 20 '[ -n "$(box_of $launcher)" ]'; then
  # The launcher has become the panel (the same process): its box is the panel's.
  answer_and_end "$launcher" && ok "o lançador terminou" || fail "o lançador não terminou bem"
else
  fail "o lançador não mostrou caixa"
fi
[ -z "$(ls -A "$other/QLM_RediruZedozeda_T6")" ] || [ "$(ls -A "$other/QLM_RediruZedozeda_T6")" = painel.lock ] &&
  ok "nada preparado na pasta de dados" || fail "o lançador mexeu na pasta: $(ls -A "$other/QLM_RediruZedozeda_T6" | tr '\n' ' ')"
kill "$launcher" "$first" 2>/dev/null || true

if ((failures)); then
  echo "ponta a ponta: $failures verificação(ões) falharam ($(elapsed) s)" >&2
  echo "   (saída do painel:)" >&2
  sed 's/^/   | /' "$work/panel.log" >&2
  exit 1
fi
echo "ponta a ponta: tudo certo ($(elapsed) s)"
