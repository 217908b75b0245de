#!/usr/bin/env bash
# The panel started on data folders damaged one way at a time, on a real X
# server (Xvfb), as a new user would find them: a table of cases, each with the
# damage, the words of the box the panel must show (read by the window probe,
# answered with the keyboard), what the operator then does, and what the files
# must hold after the panel has ended (SIGTERM, the orderly ending that stores
# the settings row as the exit image does).
#   bash scripts/e2e-damage.sh [BUILD_DIR]    (default: build/)
#   R2T6_ROWS=WORDS        only the rows whose name holds WORDS
#   R2T6_DAMAGE_LANES=N    rows run side by side in N lanes, each with its own
#                          X server and simulators (default 2; 1: one after another)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
bin=$(cd "${1:-$root/build}" && pwd)
bash "$root/scripts/deps.sh" xvfb xdotool x11-utils sqlite3 e2fsprogs

session
checks
lanes=${R2T6_DAMAGE_LANES:-2}
# Built once, before the lanes start.
[ -n "${R2T6_DAMAGE_LANE:-}" ] || cmake --build "$bin" --target r2t6-windowprobe >/dev/null
probe=$bin/tests/libr2t6-windowprobe.so
[ -f "$probe" ] || die "sem a sonda de janelas ($probe)"
if [ -z "${R2T6_DAMAGE_LANE:-}" ] && ((lanes > 1)); then
  in_lanes "$lanes" R2T6_DAMAGE_LANE bash "$0" "$bin" && status=0 || status=1
  echo "e2e-damage, $lanes faixas: $( ((status)) && echo alguma falhou || echo tudo certo) em $(elapsed) s"
  exit "$status"
fi
lane=${R2T6_DAMAGE_LANE:-0}

own_display 1280x1024 || die "Xvfb não iniciou: $(cat "$work/xvfb.log")"
panel_layout 5 975x760 || die "sem as medidas da janela (r2t6-layout)"

# A simulated module, serial 10001 on a free port ($port); the row of port
# 70000 adds one on the port it would be cut down to (a fixed port: only the
# lane of that row starts it).
start_sim 10001
port=$(sim_port 0)
wrapped=4464
wrapped_sim() {
  # Its input held open: the simulator ends at the end of its input.
  mkfifo "$work/wrapped.in"
  "$bin/tools/painel-r2t6-sim" --module "$wrapped:10001" <"$work/wrapped.in" >"$work/wrapped.out" 2>&1 &
  pids+=("$!")
  exec 5>"$work/wrapped.in"
  until_ok 10 'grep -q ^ready "$work/wrapped.out"' || die "o simulador na porta $wrapped não iniciou: $(cat "$work/wrapped.out")"
}

# Files made immutable by a row; freed again whatever happens, so the folder can go.
frozen=()
thaw() {
  local f
  for f in "${frozen[@]}"; do chattr -i "$f" 2>/dev/null || true; done
  frozen=()
}
freeze() {
  chattr +i "$1" || die "chattr +i $1 (o sistema de arquivos não permite?)"
  frozen+=("$1")
}
trap 'thaw; session_end' EXIT

# A fresh folder for each row: "Portaria" at position 1 on the simulator, the
# settings row 3 / 57 / 900 x 700.
fresh_folder() {
  data=$work/$1/QLM_RediruZedozeda_T6
  db=$data/Bd
  "$bin/tools/painel-r2t6-init" --dir "$data" --add-module "Portaria:1:127.0.0.1:$port:10001" >/dev/null
  sqlite3 "$db" "UPDATE Bd_Valores SET Qtde_modulos = 3, Ultimo_indice_registrado = 57, Form_width = 900,
                 Form_heigth = 700 WHERE rowid = (SELECT min(rowid) FROM Bd_Valores)"
}
w() { sqlite3 "$db" "$1"; }
settings() { q "SELECT Qtde_modulos || '/' || Ultimo_indice_registrado || '/' || Form_width || 'x' || Form_heigth FROM Bd_Valores ORDER BY rowid LIMIT 1"; }
connections() { q "SELECT count(*) FROM BD_Eventos WHERE Tipo_evento = 'Conexão' AND Descrição = 'Conectado a $1'"; }
sum() { md5sum <"$1" | cut -d' ' -f1; }

# The damage of each row (run on the fresh folder).
damage_port() {
  wrapped_sim
  w "UPDATE Bd_Valores SET Porta = '70000' WHERE Local = 'Portaria'"
}
damage_indice() {
  w "INSERT INTO BD_Eventos (Indice, Tipo_evento, Descrição) VALUES ('abc', 'Saída', 'x')"
}
damage_ring() {
  w "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
     INSERT INTO BD_Eventos (Indice, Tipo_evento, Descrição, Data_evento, Hora_evento)
     SELECT i, 'Saída', 'registro ' || i, '01/01/2026', '10:00:00' FROM n"
}
damage_empty() { rm -f "$db"* && : >"$db"; }
damage_foreign() { rm -f "$db"* && sqlite3 "$db" "PRAGMA user_version = 7; VACUUM"; }
damage_garbage() { rm -f "$db"* && head -c 8192 /dev/urandom >"$db"; }
damage_shm() {
  head -c 32768 /dev/zero >"$db-shm"
  freeze "$db-shm"
}
damage_folder() { freeze "$data"; }
damage_lamp_missing() { rm "$data/LedON_azul.png"; }
damage_lamp_broken() { printf 'não é uma imagem' >"$data/LedON_azul.png"; }
damage_record() {
  "$bin/tools/painel-r2t6-init" --dir "$data" --add-module "Sala:2:127.0.0.1:$port:10001" >/dev/null
  w "UPDATE Bd_Valores SET BT1t = 'abc' WHERE Local = 'Sala'"
}
damage_positions() {
  w "INSERT INTO Bd_Valores (Local, Posicao_tela, Ip, Porta, Ns, BT1t, BT2t, BT3t, BT4t) VALUES
       ('Fora', '16', '127.0.0.1', '$port', '10001', 1, 1, 1, 1),
       ('Repetida', '01', '127.0.0.1', '$port', '10001', 1, 1, 1, 1)"
}
damage_no_settings() { w "DELETE FROM Bd_Valores"; }
# The history beside Bd (the panel goes on without it, and leaves it as it is).
history=
damage_history_folder() {
  history=$data/Historico
  rm -rf "$history"*
  mkdir -p "$history/dentro"
}
damage_history_foreign() {
  history=$data/Historico
  rm -rf "$history"*
  sqlite3 "$history" "PRAGMA user_version = 7; VACUUM"
  history_before=$(sum "$history")
}

# What the operator does once the box is answered.
act_none() { :; }
act_click() { # click the location cell of position $1
  local win cx cy
  win=$(panel_window)
  geometry_of "$win"
  read -r cx cy <<<"$(panel_cell_point "$1" 0)"
  click_at "$cx" "$cy"
  sleep 1
}
act_click_1() { act_click 1; }

# The checks after the exit: each prints what it found, and fails when it differs.
expect_eq() { # label got want
  [ "$2" = "$3" ] && ok "$1: $2" || fail "$1: '$2', esperado '$3'"
}
after_port() {
  expect_eq "conexões" "$(connections Portaria)" 0
  expect_eq "quadros recebidos na porta $wrapped" "$(grep -c '^rx' "$work/wrapped.out" || true)" 0
  expect_eq "porta gravada" "$(q "SELECT Porta FROM Bd_Valores WHERE Local = 'Portaria'")" 70000
}
after_indice() { expect_eq "linha de configurações" "$(settings)" "3/57/900x700"; }
after_ring() {
  expect_eq "registros" "$(q "SELECT count(*) FROM BD_Eventos")" 1
  expect_eq "janela em até 5 s" "$shown_within" yes
}
after_unchanged() {
  expect_eq "bytes de Bd" "$(sum "$db")" "$before"
  expect_eq "arquivos ao lado" "$(find "$data" -name 'Bd-*' | wc -l)" 0
}
after_empty() {
  expect_eq "tamanho de Bd" "$(stat -c %s "$db")" 0
  after_unchanged
}
after_shm() {
  thaw
  expect_eq "bytes de Bd" "$(sum "$db")" "$before"
}
after_folder() {
  thaw
  after_unchanged
  expect_eq "linha de configurações" "$(settings)" "3/57/900x700"
}
after_lamp_missing() { expect_eq "LedON_azul.png" "$(ls "$data/LedON_azul.png" 2>/dev/null || echo ausente)" ausente; }
after_lamp_broken() { expect_eq "LedON_azul.png" "$(cat "$data/LedON_azul.png")" "não é uma imagem"; }
after_shown_others() { expect_eq "conexões de Portaria" "$(connections Portaria)" 1; }
after_no_settings() { expect_eq "linhas de Bd_Valores" "$(q "SELECT count(*) FROM Bd_Valores")" 0; }
after_history_folder() {
  after_shown_others
  expect_eq "Historico" "$([ -d "$history/dentro" ] && echo pasta || echo alterado)" pasta
}
after_history_foreign() {
  after_shown_others
  expect_eq "bytes de Historico" "$(sum "$history")" "$history_before"
  expect_eq "arquivos ao lado de Historico" "$(find "$data" -name 'Historico-*' | wc -l)" 0
}

# name | damage | words of the box ("-": no box) | words it must not hold | operator | after
cases_all=(
  "porta 70000|damage_port|a porta \"70000\"||act_click_1|after_port"
  "Indice não numérico|damage_indice|não é um valor inteiro válido para o campo Indice||act_none|after_indice"
  "anel com 20000 registros|damage_ring|-||act_none|after_ring"
  "Bd com 0 bytes|damage_empty|está vazio (0 bytes)|painel-r2t6-init|act_none|after_empty"
  "arquivo SQLite de outro programa|damage_foreign|Tabela Bd_Valores não encontrada|painel-r2t6-init|act_none|after_unchanged"
  "Bd que não é banco de dados|damage_garbage|o arquivo não é um banco de dados||act_none|after_unchanged"
  "Bd-shm protegido|damage_shm|Bd-shm está protegido contra gravação||act_click_1|after_shm"
  "pasta protegida|damage_folder|A pasta $work/case8/QLM_RediruZedozeda_T6 está protegida|O arquivo do banco de dados está protegido|act_click_1|after_folder"
  "LedON_azul.png ausente|damage_lamp_missing|LedON_azul.png não existe ou não pode ser lida||act_none|after_lamp_missing"
  "LedON_azul.png danificado|damage_lamp_broken|LedON_azul.png não existe ou não pode ser lida||act_none|after_lamp_broken"
  "valor ruim em um cadastro|damage_record|\"Sala\" (posição 02): 'abc' não é um valor inteiro válido para o campo BT1t||act_click_1|after_shown_others"
  "posição 16 e posição repetida|damage_positions|\"Fora\": a posição \"16\" não é um número de 1 a 15.\\rA posição 01 tem mais de um cadastro: \"Portaria\", \"Repetida\"||act_none|act_none"
  "sem a linha de configurações|damage_no_settings|não tem a linha de configurações|--force|act_none|after_no_settings"
  "Historico que é uma pasta|damage_history_folder|não é um arquivo (é uma pasta||act_click_1|after_history_folder"
  "Historico de outro programa|damage_history_foreign|(é de outro programa); ele não foi alterado||act_click_1|after_history_foreign"
)

# The probe writes each box as "... | Painel R2T6 | text", line ends as \n.
box_lines() { grep -F ' | Painel R2T6 | ' "$probe_out" 2>/dev/null | grep -v '| Painel R2T6 | $' || true; }
box_of() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Painel R2T6$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w" && return
  done
}

# answer_boxes SECONDS: Enter on each box of the panel that shows within SECONDS of the last one.
answered=0
answer_boxes() {
  local b
  while until_ok "$1" '[ -n "$(box_of "$panel")" ]'; do
    b=$(box_of "$panel")
    # Answered only once the probe has written it down: it looks every tenth of a second.
    until_ok 5 '[ "$(box_lines | wc -l)" -gt "$answered" ]' || true
    answered=$((answered + 1))
    xdotool windowfocus --sync "$b" key Return 2>/dev/null || true
    until_ok 5 '[ "$(box_of "$panel")" != "$b" ]' || break
  done
}

# Each row keeps its number (and its folder, case<number>) whatever runs with it.
n=0
for row in "${cases_all[@]}"; do
  n=$((n + 1))
  [[ -z "${R2T6_ROWS:-}" || "${row%%|*}" == *"$R2T6_ROWS"* ]] || continue
  (((n - 1) % lanes == lane)) || continue
  IFS='|' read -r name damage words forbidden act after <<<"$row"
  words=${words//\\r/\\n} forbidden=${forbidden//\\r/\\n}
  step "$name"
  fresh_folder "case$n"
  "$damage"
  before=$(sum "$db")
  probe_out=$work/case$n.probe
  answered=0
  t0=$(date +%s%N)
  XDG_DATA_HOME=$work/case$n QT_QPA_PLATFORM=xcb LD_PRELOAD=$probe R2T6_PROBE_OUT=$probe_out \
    "$bin/src/painel-r2t6" >"$work/panel.log" 2>&1 &
  panel=$!
  pids+=("$panel")
  # A box at start-up comes before the main window is mapped.
  until_ok 60 '[ -n "$(panel_window)" ] || [ -n "$(box_of "$panel")" ]' ||
    die "nem janela nem caixa apareceram (Xvfb: $(cat "$work/xvfb.log"))"
  shown_within=$( (($(date +%s%N) - t0 < 5000000000)) && echo yes || echo no)
  # Start-up's boxes answered as the operator would, then the operator's step,
  # then the boxes that step brought up.
  answer_boxes 3
  until_ok 10 '[ -n "$(panel_window)" ]' || die "a janela principal não apareceu"
  "$act"
  answer_boxes 2
  if [ "$words" = - ]; then
    [ -z "$(box_lines)" ] && ok "nenhuma caixa" || fail "caixa inesperada: $(box_lines)"
  elif box_lines | grep -qF -- "$words"; then
    ok "caixa: $words"
  else
    fail "sem a caixa com \"$words\"; caixas: $(box_lines)"
  fi
  if [ -n "$forbidden" ] && box_lines | grep -qF -- "$forbidden"; then fail "a caixa diz \"$forbidden\""; fi
  kill -TERM "$panel"
  until_ok 10 '! kill -0 '"$panel" || fail "o painel não terminou"
  wait "$panel" || true
  "$after"
done

thaw
echo "e2e-damage: $failures falha(s) em $(elapsed) s"
[ "$failures" = 0 ]
