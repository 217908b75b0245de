#!/usr/bin/env bash
# The Windows program as its operator meets it, checked on this Linux machine:
# the installer (scripts/windows-build.sh) installs it silently into a fresh
# wine prefix on an X server of its own (Xvfb); the panel is started the way
# the Start-menu entry starts it, and driven from outside the process by mouse
# and keys (xdotool) against the module simulator on 127.0.0.1, with the
# module's bytes, the screen's pixels, the boxes' texts (copied with Ctrl+C)
# and the database file checked. The installer and the programs are signed
# with a certificate made for the run and thrown away, as a release signs
# them with the owner's. Needs the cache of scripts/windows-qt.sh;
# without it, says so in one line and passes.
#   bash scripts/windows-e2e.sh [LINUX_BUILD_DIR]   (the simulator; default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
. "$root/scripts/windows-qt-cache.sh"
if ! win_qt_ready; then
  echo "Windows (instalador sob wine): não rodou, $(win_qt_why_not)"
  exit 0
fi
bash "$root/scripts/deps.sh" xvfb xdotool x11-apps sqlite3 wine wine64 xclip osslsigncode openssl
bin=$(realpath -m "${1:-$root/build}")
if [ ! -x "$bin/tools/painel-r2t6-sim" ]; then
  cmake -S "$root" -B "$bin" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$bin" -j"$(nproc)" --target painel-r2t6-sim painel-r2t6-icon
fi
started=$(date +%s)
# The release path's signing, with a throwaway certificate made here.
sign_dir=$root/build-win/sign-test
rm -rf "$sign_dir" && mkdir -p "$sign_dir"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -keyout "$sign_dir/key.pem" -out "$sign_dir/cert.pem" \
  -subj "/CN=Painel R2T6 (teste)" -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature 2>/dev/null
R2T6_SIGN_PASS=$(openssl rand -hex 12)
export R2T6_SIGN_PFX=$sign_dir/teste.pfx R2T6_SIGN_PASS
unset R2T6_SIGN_TIMESTAMP
openssl pkcs12 -export -out "$R2T6_SIGN_PFX" -inkey "$sign_dir/key.pem" -in "$sign_dir/cert.pem" -passout env:R2T6_SIGN_PASS
bash "$root/scripts/windows-build.sh"
setup=$(windows_installer)
signed() { osslsigncode verify -CAfile "$sign_dir/cert.pem" -in "$1" 2>&1 | grep -qx Succeeded; }

session
checks

# --- X server and a fresh wine prefix: quiet, without the .NET and HTML engines
# wine would offer to install, without sound drivers (no sound card here).
own_display 1280x1024 || die "Xvfb não iniciou"
# A Brazilian workstation: wine takes its Windows locale from LANG.
brazilian_locale || die "sem a localidade pt_BR.UTF-8 (localedef)"
export LANG=pt_BR.UTF-8
step "prefixo wine novo"
wine_prefix "$work/prefix" || die "wineboot: $(cat "$work/wineboot.log")"
# Where things are inside the window, measured on the Windows program's own
# window (its style and wine's fonts place the configuration page's fields),
# before any panel runs, so that its window takes no focus from one: the
# configuration page's fields, then the control page, its exit image and the
# event report's rows.
layout_probe=(wine "$root/build-win/cmake/tools/r2t6-layout.exe")
panel_layout 5 --config ImgNovo EditLocal ComboBoxPosicao Edit2 Edit6 Edit3 ButtonConfirma ||
  die "sem as medidas da aba CONFIGURAR (r2t6-layout.exe)"
declare -A form_x form_y
for k in "${!widget_x[@]}"; do form_x[$k]=${widget_x[$k]} form_y[$k]=${widget_y[$k]}; done
form_point() { echo "$((X + form_x[$1])) $((Y + form_y[$1]))"; }
click_form() {
  local x y
  read -r x y <<<"$(form_point "$1")"
  click_at "$x" "$y"
}
# The history window (F6) opens at 980 x 620 on this screen.
panel_layout 5 975x760 --report --history 980x620 Image1 EditDe EditAte ButtonFiltrar ButtonExportar ButtonSair ||
  die "sem as medidas da janela (r2t6-layout.exe)"
program_dir="$drive/Program Files/Painel R2T6"
data=$drive/QLM_RediruZedozeda_T6
db=$data/Bd
shortcut='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Painel de Controle R2T6.lnk'
ok "prefixo em $(($(date +%s) - started)) s"

# --- The installer, silent.
step "instalação silenciosa: $(basename "$setup") ($(du -h "$setup" | cut -f1))"
signed "$setup" && ok "instalador assinado" || fail "a assinatura do instalador não confere"
wine "$setup" /S >"$work/setup.log" 2>&1 || die "o instalador terminou com erro"
until_ok 30 '[ -e "$program_dir/desinstalar.exe" ]' || die "o instalador não gravou o programa"
for f in painel-r2t6.exe painel-r2t6-launcher.exe painel-r2t6-init.exe; do
  [ -e "$program_dir/$f" ] || fail "falta $f em Program Files"
done
[ -e "$(winepath -u "$shortcut")" ] && ok "programa e entrada do menu Iniciar instalados" ||
  fail "sem a entrada do menu Iniciar"
unsigned=""
for f in painel-r2t6.exe painel-r2t6-launcher.exe painel-r2t6-init.exe desinstalar.exe; do
  signed "$program_dir/$f" || unsigned+=" $f"
done
[ -z "$unsigned" ] && ok "programas e desinstalador instalados assinados" || fail "sem assinatura válida:$unsigned"

# The provisioning tool's text, as bytes: UTF-8 into a pipe, as on Linux
# (Qt's own help text included), and the same words in a console (a
# pseudo-terminal, which wine's console shows in this session's UTF-8).
step "texto da ferramenta de dados"
init_exe='C:\Program Files\Painel R2T6\painel-r2t6-init.exe'
utf8_with() { iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1 && grep -q "$2" "$1"; }
wine "$init_exe" --help >"$work/help.out" 2>"$work/help.err" || fail "--help terminou com erro"
utf8_with "$work/help.out" 'padrão' &&
  utf8_with "$work/help.out" 'LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE' && utf8_with "$work/help.out" 'lâmpadas' &&
  ok "--help num pipe: UTF-8" || fail "--help num pipe: $(grep -a padr "$work/help.out" | head -n1 | od -c | head -n3)"
wine "$init_exe" --add-module Sala >/dev/null 2>"$work/error.out" && fail "--add-module inválido aceito"
utf8_with "$work/error.out" '^Módulo inválido: "Sala" (use LOCAL:POSIÇÃO' && ok "erro num pipe: UTF-8" ||
  fail "erro num pipe: $(od -c "$work/error.out" | head -n3)"
script -qfec "wine '$init_exe' --help" /dev/null >"$work/console.out" 2>&1 </dev/null || true
grep -a -q 'padrão' "$work/console.out" && grep -a -q 'POSIÇÃO' "$work/console.out" && ok "--help num console" ||
  fail "--help num console: $(grep -a padr "$work/console.out" | head -n1 | od -c | head -n3)"

# The program's windows, found by title.
window() { { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | awk 'NR == 1'; }
main_window() { window '^Painel de Controle R2T6 - Servidor$'; }
box_window() { window '^Painel R2T6$'; }
# What a message box says: Ctrl+C copies a box's text to the clipboard.
box_text() {
  local w
  w=$(box_window)
  [ -n "$w" ] || return 1
  printf '' | xclip -selection clipboard
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  xdotool key ctrl+c
  sleep 0.3
  # Windows copies the title, the text and the buttons, each section between
  # lines of dashes: keep the text.
  xclip -o -selection clipboard 2>/dev/null | tr -d '\r' |
    awk '/^-+$/ { n++; next } n == 2 { print }'
}
answer_box() {
  local w
  w=$(box_window)
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  xdotool key Return
  until_ok 5 '[ -z "$(box_window)" ]'
}
start_from_menu() { # as the Start-menu entry does
  wine start "$shortcut" >>"$work/panel.log" 2>&1 &
}
panel_running() { # a launcher or panel of this prefix
  local pid
  for pid in $(pgrep -f 'painel-r2t6(-launcher)?\.exe'); do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && return 0
  done
  return 1
}

# The installer made the data folder, empty, for the launcher to fill (the
# users' rights it grants there, icacls, are a stub under wine).
[ -d "$data" ] && [ -z "$(ls -A "$data")" ] && ok "o instalador criou a pasta de dados, vazia" ||
  fail "o instalador não criou a pasta de dados vazia"

# 1. A drive that refuses the data folder, missing again: one clear box, nothing made.
step "primeira execução com a unidade C: somente leitura"
rmdir "$data" 2>/dev/null || true
if chattr +i "$drive" 2>/dev/null; then
  start_from_menu
  if until_ok 30 '[ -n "$(box_window)" ]'; then
    text=$(box_text || true)
    case $text in
      "Não foi possível criar a pasta C:\\QLM_RediruZedozeda_T6\\") ok "a caixa diz: $text" ;;
      *) fail "a caixa diz: $text" ;;
    esac
    answer_box || fail "a caixa não fechou"
    until_ok 10 '! panel_running' || fail "o lançador seguiu rodando depois da caixa"
    [ -z "$(main_window)" ] || fail "o painel abriu sem pasta de dados"
    [ ! -e "$data" ] && ok "nenhuma pasta criada" || fail "ficou uma pasta pela metade: $(ls -A "$data")"
  else
    fail "nenhuma caixa com a unidade somente leitura"
  fi
  chattr -i "$drive"
else
  echo "   (sem chattr neste sistema de arquivos: passo pulado)"
fi

# 2. First start from the Start menu: the data folder is prepared, one box
# names it and the default access password, then the panel opens.
step "primeira execução pelo menu Iniciar"
start_from_menu
until_ok 30 '[ -n "$(box_window)" ]' || die "a caixa da primeira execução não apareceu"
text=$(box_text || true)
case $text in
  *"Pasta de dados preparada: C:\\QLM_RediruZedozeda_T6\\"*"Senha de acesso padrão: 1234"*) ok "a caixa diz a pasta e a senha padrão" ;;
  *) fail "a caixa diz: $text" ;;
esac
[ -e "$db" ] && ok "Bd em C:\\QLM_RediruZedozeda_T6\\" || fail "Bd não foi criado"
answer_box || fail "a caixa não fechou"
until_ok 30 '[ -n "$(main_window)" ]' || die "a janela principal não apareceu"
win=$(main_window)
geometry() { geometry_of "$win"; }
until_ok 10 'geometry; [ "$WIDTH" = 975 ] && [ "$HEIGHT" = 760 ]' || fail "tamanho inicial ${WIDTH}x$HEIGHT"
ok "janela principal ${WIDTH}x$HEIGHT"
exit_panel() {
  local x y
  geometry
  read -r x y <<<"$(panel_widget_point Image1)"
  click_at $((x + WIDTH - 975)) "$y" # it keeps to the right edge
  until_ok 15 '! panel_running'
}
exit_panel || die "a imagem de saída não terminou o programa"
ok "a imagem de saída terminou o programa"

# --- A module for the panel: the simulator on 127.0.0.1, registered with the
# installed provisioning tool.
start_sim 10001
port=$(sim_port 0)
wine "C:\\Program Files\\Painel R2T6\\painel-r2t6-init.exe" --add-module "Depósito:1:127.0.0.1:$port:10001" \
  >"$work/init.log" 2>&1 || die "painel-r2t6-init --add-module: $(cat "$work/init.log")"
# The file is read from a copy (with its log): a Linux reader beside the
# running panel would share the log's index through locks wine does not share.
q() {
  rm -rf "$work/peek" && mkdir "$work/peek"
  cp "$db" "$work/peek/Bd"
  if [ -e "$db-wal" ]; then cp "$db-wal" "$work/peek/Bd-wal" 2>/dev/null || true; fi
  sqlite3 "$work/peek/Bd" "$1"
}
events() { q "SELECT count(*) FROM BD_Eventos WHERE Tipo_evento = '$1' AND Descrição LIKE '$2';"; }
[ "$(q 'SELECT count(*) FROM Bd_Valores')" = 2 ] || die "o módulo não foi cadastrado"

# 3. Later starts never touch the database and show no box.
step "segunda execução pelo menu Iniciar"
before=$(md5sum <"$db")
start_from_menu
until_ok 30 '[ -n "$(main_window)" ]' || die "a janela principal não apareceu"
[ -z "$(box_window)" ] && ok "nenhuma caixa" || fail "a segunda execução mostrou uma caixa"
win=$(main_window)
until_ok 10 'geometry; [ "$WIDTH" = 975 ] && [ "$HEIGHT" = 760 ]' || fail "tamanho ${WIDTH}x$HEIGHT"

# Under wine the first click after a box may only bring the window forward:
# click_until X Y 'CONDITION' clicks again (up to three times) until it holds.
click_until() {
  local _
  for _ in 1 2 3; do
    click_at "$1" "$2"
    until_ok 2 "$3" && return 0
  done
  return 1
}
lamp_pixel() {
  local x y
  read -r x y <<<"$(panel_lamp_point "$1" "$2")"
  pixel "$x" "$y"
}
lamps_show() {
  local p=$1 want=$2 lit unlit n c
  shot
  lit=$(lamp_pixel "$p" $(($(expr index "$want" 1)))) unlit=$(lamp_pixel "$p" $(($(expr index "$want" 0))))
  [ "$lit" != "$unlit" ] || return 1
  for n in 1 2 3 4; do
    c=$(lamp_pixel "$p" "$n")
    if [ "${want:n-1:1}" = 1 ]; then [ "$c" = "$lit" ] || return 1; else [ "$c" = "$unlit" ] || return 1; fi
  done
}
# R2T6_E2E_SHOTS=DIR keeps the screen at the main steps (xwd files), to look at.
keep_shot() { [ -z "${R2T6_E2E_SHOTS:-}" ] || xwd -root -silent -out "$R2T6_E2E_SHOTS/$1.xwd"; }
sim_received() { grep -q "^rx 0 $(hex "$1")\$" "$work/sim.out"; }

# 4. A click on the location cell connects the module and records it.
step "clique na célula de conexão da posição 1"
geometry
read -r cx cy <<<"$(panel_cell_point 1 0)"
click_at "$cx" "$cy"
until_ok 10 '[ "$(events Conexão "Conectado a Depósito")" = 1 ]' && ok "registro de conexão gravado" ||
  die "o clique não conectou o módulo (registros: $(q 'SELECT Tipo_evento, Descrição FROM BD_Eventos'))"
until_ok 5 'grep -q "^rx 0 " "$work/sim.out"' && ok "o módulo é consultado" || fail "nenhuma consulta chegou ao módulo"

# 5. The input lamps follow the module's inputs.
step "as lâmpadas de entrada seguem o módulo"
for want in 1010 0101; do
  sim "inputs 0 $want"
  until_ok 10 "lamps_show 1 $want" && ok "entradas $want na tela" || fail "a tela não mostra as entradas $want"
done
keep_shot controlar
until_ok 5 '[ "$(events Entrada "Depósito: E2-ON")" -ge 1 ]' && ok "mudanças de entrada registradas" ||
  fail "sem registros de entrada"

# 6. An output click sends the exact set-outputs bytes; a click in the gap sends nothing.
step "clique na saída 1 e no intervalo ao lado"
read -r ox oy <<<"$(panel_cell_point 1 5)"
click_at "$ox" "$oy"
until_ok 5 'sim_received "<MTCPQLM010100100010001>"' && ok "o módulo recebeu <MTCPQLM010100100010001>" ||
  fail "o comando de saídas não chegou ao módulo"
until_ok 5 '[ "$(events Saída "Depósito: S1 ligada")" = 1 ]' && ok "registro da saída gravado" || fail "sem registro da saída"
commands() { grep -c "^rx 0 $(hex '<MTCPQLM010')" "$work/sim.out" || true; }
polls() { grep -c "^rx 0 $(hex '<MTCPQLM9')" "$work/sim.out" || true; }
sent=$(commands)
click_at $((X + (cell_x[1] + cell_x[2]) / 2)) "$oy" # the 10 px gap between two columns
seen=$(polls)
until_ok 5 '[ "$(polls)" -ge $((seen + 2)) ]' || fail "o painel parou de consultar o módulo"
[ "$(commands)" = "$sent" ] && ok "clique no intervalo não enviou nada" || fail "clique no intervalo enviou um comando"

# 7. F6 opens the history; a period typed in, Filtrar, Exportar: the CSV in
# the documents folder holds the day's events as the installed tool exports
# the ring's, and polling goes on under the window (an input change recorded).
step "F6: histórico de eventos, filtrar e exportar"
for _ in 1 2 3; do
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key F6
  until_ok 3 '[ -n "$(history_window)" ]' && break
done
hist=$(history_window)
if [ -z "$hist" ]; then
  fail "F6 não abriu o histórico"
else
  geometry_of "$hist"
  HX=$X HY=$Y
  [ "${WIDTH}x$HEIGHT" = 980x620 ] || fail "o histórico abriu com ${WIDTH}x$HEIGHT (medido em 980x620)"
  e3=$(events Entrada "Depósito: E3-ON")
  sim "inputs 0 1010"
  until_ok 10 '[ "$(events Entrada "Depósito: E3-ON")" -gt "$e3" ]' && ok "entrada registrada com o histórico aberto" ||
    fail "com o histórico aberto a entrada não foi registrada"
  # Documents of the prefix's user (wine may link the folder to the home's).
  exported_files() { find -L "$drive/users" -name 'Historico R2T6 *.csv' 2>/dev/null; }
  while read -r f; do [ -z "$f" ] || rm -f "$f"; done <<<"$(exported_files)"
  today=$(date +%d/%m/%Y)
  # The window forward first: under wine a first click may only bring it there.
  xdotool windowfocus --sync "$hist" 2>/dev/null || true
  for field in "EditDe:$today 00:00" "EditAte:$today 23:59"; do
    read -r fx fy <<<"$(history_day_point "${field%%:*}")"
    click_at "$fx" "$fy"
    xdotool type --delay 60 "${field#*:}"
  done
  read -r fx fy <<<"$(history_point ButtonFiltrar)"
  click_at "$fx" "$fy"
  read -r fx fy <<<"$(history_point ButtonExportar)"
  click_at "$fx" "$fy"
  if until_ok 15 '[ -n "$(box_window)" ]'; then
    text=$(box_text || true)
    case $text in
      *" eventos exportados para C:\\users\\"*"\\Historico R2T6 "*".csv"*) ok "a caixa diz: $text" ;;
      *) fail "a caixa diz: $text" ;;
    esac
    answer_box || fail "a caixa não fechou"
  else
    fail "Exportar não mostrou a caixa"
  fi
  csv=$(exported_files | head -n1)
  wine "$init_exe" --export-events 'C:\ring.csv' >"$work/ring.log" 2>&1 || fail "--export-events: $(cat "$work/ring.log")"
  if [ -z "$csv" ]; then
    fail "nenhum Historico R2T6 *.csv na pasta de documentos"
  elif cmp -s "$csv" "$drive/ring.csv"; then
    ok "$(basename "$csv"): os $(($(wc -l <"$csv") - 1)) eventos de hoje, como a ferramenta exporta"
  else
    fail "$(basename "$csv") difere dos eventos de hoje: $(diff <(tr -d '\r' <"$csv") <(tr -d '\r' <"$drive/ring.csv") | head -n5)"
  fi
  keep_shot historico
  read -r fx fy <<<"$(history_point ButtonSair)"
  click_until "$fx" "$fy" '[ -z "$(history_window)" ]' && ok "Sair fechou o histórico" || fail "Sair não fechou o histórico"
  while read -r f; do [ -z "$f" ] || rm -f "$f"; done <<<"$(exported_files)"
  rm -f "$drive/ring.csv"
  geometry
fi

# 8. The wheel over the tab bar asks for the access password; the right one
# opens the configuration tab (and disconnects the module, which a box says).
step "roda do mouse sobre as abas, senha de acesso"
geometry
read -r tx ty <<<"$(panel_tab_point 1)"
pointer_to "$tx" "$ty" && xdotool click 5
until_ok 10 '[ -n "$(window "^SENHA$")" ]' || die "a roda do mouse não pediu a senha de acesso"
ok "a janela SENHA apareceu"
xdotool windowfocus --sync "$(window '^SENHA$')" 2>/dev/null || true
xdotool type --delay 60 1234
xdotool key Return
until_ok 10 '[ -n "$(box_window)" ]' || die "sem a caixa de módulos desconectados"
text=$(box_text || true)
[ "$text" = "Todos os módulos foram desconectados! " ] && ok "a caixa diz: $text" || fail "a caixa diz: $text"
answer_box || fail "a caixa não fechou"
until_ok 5 '[ "$(events Desconexão "Desconectado de Depósito")" = 1 ]' && ok "desconexão registrada" ||
  fail "sem registro de desconexão"

# 9. A location inserted with mouse and keys is stored with the exact columns.
insert_location() {
  local shown x y
  win=$(main_window)
  until_ok 5 'geometry; [ "$WIDTH" -lt 975 ]' || fail "a aba CONFIGURAR não abriu (${WIDTH}x$HEIGHT)"
  # A few seconds after the tab opens, a box tells what to do first.
  if until_ok 10 '[ -n "$(box_window)" ]'; then
    text=$(box_text || true)
    [ "$text" = "Selecione um local ou clique em INSERIR NOVO para cadastrar um novo local." ] &&
      ok "a caixa diz: $text" || fail "a caixa diz: $text"
    answer_box || fail "a caixa não fechou"
  else
    fail "a aba CONFIGURAR não disse o que fazer"
  fi
  # The window repaints where the box was a moment after the box goes.
  read -r x y <<<"$(form_point ImgNovo)"
  if ! until_ok 5 'shot && [ "$(pixel "$x" "$y")" = 1f3f8f ]'; then
    fail "o botão INSERIR NOVO não está onde se espera"
    keep_shot configurar
    return
  fi
  # INSERIR NOVO: the location field opens (turns white).
  field_open() {
    local fx fy
    read -r fx fy <<<"$(form_point EditLocal)"
    shot && [ "$(pixel "$fx" "$fy")" = ffffff ]
  }
  click_until "$x" "$y" field_open || fail "INSERIR NOVO não abriu os campos"
  click_form EditLocal
  xdotool type --delay 40 Sala
  # Posição na tela: its list opens as a window of the program's own; the keys
  # move in the open list and Return chooses, so taken positions are passed by.
  windows() { xdotool search --onlyvisible --class painel-r2t6 | wc -l; }
  shown=$(windows)
  read -r x y <<<"$(form_point ComboBoxPosicao)"
  click_until "$x" "$y" '[ "$(windows)" -gt "$shown" ]' || fail "a lista de posições não abriu"
  xdotool key Home Down Down Down Return # "", "01", "02", "03"
  until_ok 5 '[ "$(windows)" = "$shown" ]' || fail "a lista de posições não fechou"
  click_form Edit2 # IP
  xdotool type --delay 40 127.0.0.1
  click_form Edit6 # Porta
  xdotool type --delay 40 5000
  click_form Edit3 # Núm. série
  xdotool type --delay 40 12345
  keep_shot inserir
  click_form ButtonConfirma # Inserir
  until_ok 10 '[ -n "$(box_window)" ]' || { fail "Inserir não mostrou a caixa"; return; }
  text=$(box_text || true)
  case $text in
    "Cadastro inserido com sucesso!"*) ok "a caixa diz: $(echo "$text" | head -n1)" ;;
    *) fail "a caixa diz: $text" ;;
  esac
  answer_box || fail "a caixa não fechou"
}
step "inserir um local na aba CONFIGURAR"
insert_location
row=$(q "SELECT Local, Posicao_tela, Ip, Porta, Ns, Senha_conecta, Senha_software,
                E1n, E1nf, E1som, E4n, E4nf, E4som, BT1n, BT1p, BT1t, BT4n, BT4p, BT4t
         FROM Bd_Valores WHERE Posicao_tela = '03'")
want="Sala|03|127.0.0.1|5000|12345||1234||0|0||0|0||0|1||0|1"
[ "$row" = "$want" ] && ok "gravado: $row" || fail "gravado: '$row' (esperado '$want')"

# 10. F2 opens the event report with the run's records.
step "F2: relatório de eventos"
geometry
# Back to CONTROLAR, where F2 is heard.
click_until $((X + WIDTH / 4)) $((Y + tab_y)) 'geometry; [ "$WIDTH" = 975 ]' || fail "CONTROLAR não voltou (${WIDTH}x$HEIGHT)"
for _ in 1 2 3; do
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key F2
  until_ok 3 '[ -n "$(window "^Relat")" ]' && break
done
[ -n "$(window "^Relat")" ] && ok "o relatório abriu: $(xdotool getwindowname "$(window "^Relat")")" ||
  fail "F2 não abriu o relatório"
report=$(window '^Relat')
# The records in the grid: a row holds a record when its "Evento" cell shows
# dark text. Read from the window itself (under wine without a window manager
# the root window's picture of it stays black).
report_rows() {
  local row dark n=0
  shot "$report"
  for row in "${report_row_y[@]}"; do
    # Text pixels differ from the cell's own background (the selected row is
    # light text on the highlight colour).
    dark=$(pixels_from $((report_event_x + 2)) "$row" $((report_event_w - 4)) |
      awk 'NR == 1 { r = $1; g = $2; u = $3 }
           { d0 = $1 - r; d1 = $2 - g; d2 = $3 - u; if (d0 * d0 + d1 * d1 + d2 * d2 > 3 * 64 * 64) t++ }
           END { print t + 0 }')
    ((dark > 0)) && n=$((n + 1))
  done
  echo "$n"
}
if [ -n "$report" ]; then
  records=$(q "SELECT count(*) FROM BD_Eventos WHERE Tipo_evento <> ''")
  want=$((records < ${#report_row_y[@]} ? records : ${#report_row_y[@]}))
  keep_shot relatorio
  until_ok 5 '[ "$(report_rows)" = "$want" ]' && ok "o relatório mostra os $records registros do arquivo" ||
    fail "o relatório mostra $(report_rows) linhas com registro (o arquivo tem $records)"
  xdotool windowfocus --sync "$report" 2>/dev/null || true
  xdotool key Escape
fi

# 11. The exit image ends the program; Bd alone then holds the run.
step "imagem de saída"
live_rows=$(q 'SELECT count(*) FROM Bd_Valores')
win=$(main_window)
exit_panel && ok "o programa terminou" || die "a imagem de saída não terminou o programa"
mkdir "$work/copy" && cp "$db" "$work/copy/Bd"
alone() { sqlite3 -readonly "$work/copy/Bd" "$1"; }
counts=$(alone "SELECT (SELECT count(*) FROM BD_Eventos WHERE Tipo_evento = 'Conexão'), \
  (SELECT count(*) FROM BD_Eventos WHERE Tipo_evento = 'Desconexão'), \
  (SELECT count(*) FROM BD_Eventos WHERE Tipo_evento = 'Saída'), \
  (SELECT count(*) FROM BD_Eventos WHERE Tipo_evento = 'Entrada') > 0, \
  (SELECT count(*) FROM Bd_Valores)")
[ "$counts" = "1|1|1|1|3" ] && ok "Bd sozinho: conexão, desconexão, saída, entradas, 3 linhas em Bd_Valores" ||
  fail "Bd sozinho (sem Bd-wal): $counts (antes de sair: $live_rows linhas; depois: $(q 'SELECT count(*) FROM Bd_Valores'); $(ls "$data"))"
settings=$(alone "SELECT Senha_software || ' ' || Form_width || 'x' || Form_heigth FROM Bd_Valores ORDER BY rowid LIMIT 1")
# CONTROLAR gives back the width only: the height is the configuration tab's.
[ "$settings" = "1234 975x540" ] && ok "linha de configurações: $settings" || fail "linha de configurações: $settings"

# 12. With the panel open a silent upgrade and a silent uninstall end with an
# error and change nothing: a running program cannot be replaced or removed
# on Windows (wine would let it be).
step "atualizar e desinstalar com o painel aberto"
start_from_menu
until_ok 30 '[ -n "$(main_window)" ]' || die "a janela principal não apareceu"
# The installer keeps the files' own dates: one set far back shows a replacement.
touch -d '2000-01-01' "$program_dir/painel-r2t6.exe"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\PainelR2T6'
installation() {
  (cd "$program_dir" && stat -c '%n %s %Y' ./* && md5sum ./*)
  ls "$(winepath -u "$shortcut")"
  wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r'
}
before=$(installation)
status=0
wine "$setup" /S >>"$work/setup.log" 2>&1 || status=$?
[ "$status" = 2 ] && ok "atualização recusada (status $status)" || fail "a atualização com o painel aberto terminou com $status"
[ "$(installation)" = "$before" ] && ok "nada mudou" || fail "a atualização recusada mudou: $(diff <(echo "$before") <(installation))"
# _?= makes the uninstaller run where it is and its status the caller's; it
# must be the last argument and unquoted, which a batch file gives.
printf '@"C:\\Program Files\\Painel R2T6\\desinstalar.exe" /S _?=C:\\Program Files\\Painel R2T6\r\n@exit /b %%ERRORLEVEL%%\r\n' \
  >"$drive/desinstalar.bat"
status=0
wine cmd /c 'C:\desinstalar.bat' >>"$work/setup.log" 2>&1 || status=$?
[ "$status" = 2 ] && ok "desinstalação recusada (status $status)" || fail "a desinstalação com o painel aberto terminou com $status"
[ "$(installation)" = "$before" ] && ok "nada mudou" || fail "a desinstalação recusada mudou: $(diff <(echo "$before") <(installation))"
# With its pages the uninstaller asks to close the panel (the text read from
# wine's trace of message boxes); Cancelar leaves everything.
uninstaller_box() { window '^Desinstala.* R2T6$'; }
WINEDEBUG=-all,trace+msgbox wine 'C:\Program Files\Painel R2T6\desinstalar.exe' >"$work/uninstall-pages.log" 2>&1 || true
if until_ok 30 '[ -n "$(uninstaller_box)" ]'; then
  grep -a -q 'Feche o painel e clique em Repetir, ou clique em Cancelar para sair sem desinstalar nada' \
    "$work/uninstall-pages.log" && ok "o desinstalador pede para fechar o painel" ||
    fail "a caixa do desinstalador: $(grep -a MSGBOX_OnInit "$work/uninstall-pages.log")"
  xdotool windowfocus --sync "$(uninstaller_box)" 2>/dev/null || true
  xdotool key Escape # Cancelar
  until_ok 10 '[ -z "$(uninstaller_box)" ]' || fail "a caixa do desinstalador não fechou"
else
  fail "o desinstalador com as páginas não mostrou a caixa com o painel aberto"
fi
[ "$(installation)" = "$before" ] && ok "nada mudou" || fail "a desinstalação cancelada mudou: $(diff <(echo "$before") <(installation))"
[ -n "$(main_window)" ] || fail "o painel fechou"

# 13. Interactively the installer asks to close the panel (its box's text is
# read from wine's trace of message boxes); the panel closed, Repetir goes on
# with the upgrade, and the finish page opens the upgraded panel through the
# shell's explorer.
step "instalar com as páginas, o painel aberto, depois fechado"
installer_box() { window '^Instala.* R2T6$'; }
wizard() { window '^Instala.* R2T6 $'; }
WINEDEBUG=-all,trace+msgbox wine "$setup" >"$work/setup-pages.log" 2>&1 &
setup_pid=$!
if until_ok 30 '[ -n "$(installer_box)" ]'; then
  grep -a -q 'Feche o painel e clique em Repetir, ou clique em Cancelar para sair sem instalar nada' \
    "$work/setup-pages.log" && ok "o instalador pede para fechar o painel" ||
    fail "a caixa do instalador: $(grep -a MSGBOX_OnInit "$work/setup-pages.log")"
  win=$(main_window)
  exit_panel || fail "a imagem de saída não terminou o programa"
  sum=$(md5sum <"$db")
  xdotool windowfocus --sync "$(installer_box)" 2>/dev/null || true
  xdotool key Return # Repetir
  until_ok 15 '[ -n "$(wizard)" ]' || fail "Repetir não seguiu com a instalação"
  # Instalar, and Terminar once the files are there, with "Abrir" checked.
  for _ in $(seq 30); do
    w=$(wizard)
    [ -n "$w" ] || break
    xdotool windowfocus --sync "$w" 2>/dev/null && xdotool key Return
    sleep 1
  done
  status=0
  wait "$setup_pid" || status=$?
  [ "$status" = 0 ] && ok "instalação pelas páginas terminou" || fail "a instalação pelas páginas terminou com $status"
  [ "$(md5sum <"$db")" = "$sum" ] && ok "Bd intocado" || fail "a atualização mexeu no Bd"
  [ "$(stat -c %Y "$program_dir/painel-r2t6.exe")" -gt 1000000000 ] && ok "programa substituído no mesmo lugar" ||
    fail "o programa não foi substituído"
  until_ok 30 '[ -n "$(main_window)" ]' && ok "a página final abriu o painel (pelo explorer)" ||
    fail "a página final não abriu o painel"
else
  fail "o instalador com as páginas não mostrou a caixa com o painel aberto"
  win=$(main_window)
  exit_panel || fail "a imagem de saída não terminou o programa"
  sum=$(md5sum <"$db")
  wait "$setup_pid" || true
fi
win=$(main_window)
[ -z "$win" ] || exit_panel || fail "a imagem de saída não terminou o programa"

# The panel closed, a silent upgrade restores a missing program.
step "instalar de novo por cima, silencioso, o painel fechado"
rm "$program_dir/painel-r2t6-init.exe"
wine "$setup" /S >>"$work/setup.log" 2>&1 || fail "a instalação silenciosa terminou com erro"
until_ok 30 '[ -e "$program_dir/painel-r2t6-init.exe" ]' && ok "programa reposto" || fail "o programa não foi reposto"
start_from_menu
until_ok 30 '[ -n "$(main_window)" ]' || die "a janela principal não apareceu depois da atualização"
[ -z "$(box_window)" ] || fail "a execução depois da atualização mostrou uma caixa"
ok "o painel atualizado abre com os mesmos dados"

# 14. The session ends (logoff, shutdown) with a module connected: the panel
# stores the disconnection and the ring's next number before Windows ends it.
step "fim da sessão com um módulo conectado"
win=$(main_window)
geometry
linked=$(events Conexão "Conectado a Depósito")
read -r cx cy <<<"$(panel_cell_point 1 0)"
click_at "$cx" "$cy"
until_ok 10 '[ "$(events Conexão "Conectado a Depósito")" -gt "$linked" ]' || fail "o clique não conectou o módulo"
unlinked=$(events Desconexão "Desconectado de Depósito")
wineboot --end-session >>"$work/panel.log" 2>&1 || true
until_ok 20 '! panel_running' && ok "o painel terminou com a sessão" || fail "o painel seguiu aberto depois do fim da sessão"
[ "$(events Desconexão "Desconectado de Depósito")" -gt "$unlinked" ] && ok "desconexão registrada" ||
  fail "sem registro da desconexão (eventos: $(q "SELECT Indice, Descrição FROM BD_Eventos WHERE Tipo_evento <> ''"))"
ring=$(q "SELECT (SELECT Ultimo_indice_registrado FROM Bd_Valores ORDER BY rowid LIMIT 1),
                 (SELECT Indice FROM BD_Eventos WHERE Tipo_evento <> '' ORDER BY Indice DESC LIMIT 1),
                 (SELECT Descrição FROM BD_Eventos WHERE Tipo_evento <> '' ORDER BY Indice DESC LIMIT 1)")
IFS='|' read -r next newest newest_text <<<"$ring"
[ "$next" = $(((newest + 1) % 201)) ] && [ "$newest_text" = "Desconectado de Depósito" ] &&
  ok "Ultimo_indice_registrado = $next, depois do registro $newest ($newest_text)" ||
  fail "Ultimo_indice_registrado = $next; o registro mais novo: $newest ($newest_text)"

# 15. A panel that is there but cannot be started: the launcher says so in a
# box, with the path and the system's reason.
step "o lançador com um painel que não inicia"
cp "$program_dir/painel-r2t6.exe" "$work/painel-r2t6.exe"
echo 'nada executável' >"$program_dir/painel-r2t6.exe"
start_from_menu
if until_ok 30 '[ -n "$(box_window)" ]'; then
  text=$(box_text || true)
  case $text in
    "Não foi possível iniciar o painel: C:\Program Files\Painel R2T6\painel-r2t6.exe"$'\n\n'?*) ok "a caixa diz: $(echo $text)" ;;
    *) fail "a caixa diz: $text" ;;
  esac
  answer_box || fail "a caixa não fechou"
  until_ok 10 '! panel_running' || fail "o lançador seguiu rodando depois da caixa"
else
  fail "nenhuma caixa quando o painel não inicia"
fi
cp "$work/painel-r2t6.exe" "$program_dir/painel-r2t6.exe"

# 16. The uninstaller removes the programs and leaves the data folder.
step "desinstalar"
sum=$(md5sum <"$db")
wine "C:\\Program Files\\Painel R2T6\\desinstalar.exe" /S >>"$work/setup.log" 2>&1 || true
until_ok 30 '[ ! -e "$program_dir/painel-r2t6.exe" ]' && ok "programas removidos" || fail "o desinstalador deixou os programas"
[ ! -e "$(winepath -u "$shortcut")" ] || fail "o desinstalador deixou a entrada do menu"
[ -e "$db" ] && [ "$(md5sum <"$db")" = "$sum" ] && ok "C:\\QLM_RediruZedozeda_T6\\ ficou" ||
  fail "o desinstalador apagou a pasta de dados"

elapsed=$(($(date +%s) - started))
if ((failures)); then
  echo "Windows sob wine: $failures verificação(ões) falharam (${elapsed} s)" >&2
  exit 1
fi
echo "Windows sob wine: tudo certo (${elapsed} s)"
