#!/usr/bin/env bash
# The records taken out of a running panel and put back: the real program on a
# real X server (Xvfb), five simulated modules connected by clicks, their
# inputs changing fifteen times a second. Checked: the export of the wrapped
# ring (read back by Python's csv module with ';': the events oldest first, no
# empty start-up record, an accented word as its UTF-8 bytes), also while the
# changes go on; 20 copies in a row, each passing integrity_check and holding
# every record committed before it began (all but those overwritten since);
# no box in the panel meanwhile; a restore refused while the panel runs; after
# the panel closed, a damaged copy refused and a good one restored, the old
# file kept and no log of it left. Prints the copies' times, measured on this
# machine as it is loaded at the time.
#   bash scripts/e2e-records.sh [BUILD_DIR]    (default: build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
bin=$(cd "${1:-$root/build}" && pwd)
bash "$root/scripts/deps.sh" xvfb xdotool x11-utils sqlite3 python3

session
checks
# A Brazilian workstation: its dates as the panel writes them and --from/--to
# take them (Qt reads the name; the C library here need not have the locale).
br=(env LC_ALL=pt_BR.UTF-8)
init_tool() { "${br[@]}" "$bin/tools/painel-r2t6-init" "$@"; }

own_display 1280x1024 || die "Xvfb não iniciou: $(cat "$work/xvfb.log")"
start_sim 10001 10002 10003 10004 10005
data=$work/QLM_RediruZedozeda_T6
db=$data/Bd
names=(Recepção Garagem Depósito Escritório Portão)
for i in 0 1 2 3 4; do
  init_tool --dir "$data" --add-module "${names[i]}:$((i + 1)):127.0.0.1:$(sim_port "$i"):1000$((i + 1))" >/dev/null
done
panel_layout 6 975x760 || die "sem as medidas da janela (r2t6-layout)"

box_of() { # a dialog of the panel (a message box) on the screen
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$panel" --name '^Painel R2T6$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w" && return
  done
}
no_box() { [ -z "$(box_of)" ] || fail "o painel mostrou uma caixa ($1)"; }

step "o painel com cinco módulos conectados por cliques"
XDG_DATA_HOME=$work QT_QPA_PLATFORM=xcb "${br[@]}" "$bin/src/painel-r2t6" >"$work/panel.log" 2>&1 &
panel=$!
pids+=("$panel")
until_ok 20 '[ -n "$(panel_window)" ]' || die "a janela principal não apareceu"
win=$(panel_window)
until_ok 10 'geometry_of "$win"; [ "$WIDTH" = 975 ]' || die "tamanho inicial ${WIDTH}x$HEIGHT"
for p in 1 2 3 4 5; do
  read -r cx cy <<<"$(panel_cell_point "$p" 0)"
  xdotool mousemove "$cx" "$cy" click 1
  until_ok 10 '[ "$(q "SELECT count(*) FROM BD_Eventos WHERE Descrição = '"'Conectado a ${names[p - 1]}'"'")" -ge 1 ]' ||
    die "a posição $p não conectou"
done
ok "conectados"

# Fifteen changes a second: every 1/15 s one module's first input flips, each
# module in turn (each one then changes about every 330 ms, a poll apart).
chatter() {
  local i=0 bits
  declare -a state=(0 0 0 0 0)
  while :; do
    state[i]=$((1 - state[i]))
    bits="${state[i]}000"
    echo "inputs $i $bits" >&4
    i=$(((i + 1) % 5))
    sleep 0.066
  done
}
chatter &
chatter_pid=$!
pids+=("$chatter_pid")
next_number() { q "SELECT Ultimo_indice_registrado FROM Bd_Valores ORDER BY rowid LIMIT 1"; }

step "o anel dá a volta (mais de 201 eventos)"
until_ok 90 '[ "$(q "SELECT count(*) FROM BD_Eventos")" = 201 ] && [ "$(next_number)" -lt 150 ] && [ "$(next_number)" -gt 20 ]' ||
  die "o anel não deu a volta: $(q "SELECT count(*) FROM BD_Eventos") registros, próximo $(next_number)"
ok "201 registros, próximo número $(next_number)"

# csv_check FILE: the file as a spreadsheet reads it; prints the first lines.
csv_check() {
  python3 - "$1" <<'PY'
import csv, sys
raw = open(sys.argv[1], 'rb').read()
assert raw.startswith(b'\xef\xbb\xbf'), 'sem BOM'
assert b'\n' not in raw.replace(b'\r\n', b''), 'linha sem CRLF'
rows = list(csv.reader(raw[3:].decode('utf-8').splitlines(), delimiter=';'))
assert rows[0] == ['N', 'Evento', 'Estado', 'Data', 'Hora', 'IP', 'ID', 'Obs'], rows[0]
body = rows[1:]
assert len(body) >= 199, f'{len(body)} linhas'
assert all(len(r) == 8 and r[1] for r in body), 'registro vazio ou colunas a mais'
# Numbers follow each other around the ring (the first overwrite takes one place).
n = [int(r[0]) for r in body]
gaps = [(a, b) for a, b in zip(n, n[1:]) if b != (a + 1) % 201]
assert len(gaps) <= 1, f'fora de ordem: {gaps[:5]}'
print(len(body))
PY
}

step "exportação do anel com as mudanças correndo"
for k in 1 2 3 4 5; do
  init_tool --dir "$data" --export-events "$work/eventos$k.csv" >/dev/null || fail "exportação $k: status $?"
  lines=$(csv_check "$work/eventos$k.csv") || fail "exportação $k não passou na leitura como planilha"
  no_box "exportação $k"
done
ok "5 exportações lidas pelo módulo csv ($lines eventos na última)"
init_tool --dir "$data" --export-events - >"$work/stdout.csv" || fail "exportação para a saída padrão"
grep -q $'Recep\xc3\xa7\xc3\xa3o' "$work/stdout.csv" || fail "\"Recepção\" não está em UTF-8"
[ "$(head -c 3 "$work/stdout.csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "saída padrão sem BOM"
ok "\"Recepção\" como c3 a7 c3 a3; BOM na saída padrão"
today=$(date +%d/%m/%Y)
yesterday=$(date -d yesterday +%d/%m/%Y)
init_tool --dir "$data" --export-events "$work/hoje.csv" --from "$today" --to "$today" >/dev/null || fail "--from/--to hoje"
init_tool --dir "$data" --export-events "$work/ontem.csv" --to "$yesterday" >/dev/null || fail "--to ontem"
[ "$(wc -l <"$work/ontem.csv")" = 1 ] || fail "--to $yesterday deixou passar eventos de hoje"
[ "$(wc -l <"$work/hoje.csv")" -gt 150 ] || fail "--from/--to $today deixou eventos de hoje de fora"
ok "--from/--to $today: $(($(wc -l <"$work/hoje.csv") - 1)) eventos; --to $yesterday: nenhum"
# The first lines as a spreadsheet reads them, for the record of the run.
python3 -c 'import csv, sys
for row in list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline=""), delimiter=";"))[:4]:
    print("   | " + " | ".join(row))' "$work/stdout.csv"

step "20 cópias seguidas com o painel gravando"
times=()
for k in $(seq 20); do
  init_tool --dir "$data" --export-events "$work/antes.csv" --overwrite >/dev/null
  said=$(init_tool --dir "$data" --backup "$work/copia$k.db") || { fail "cópia $k: status $?" && continue; }
  times+=("$(sed -n 's/.*(\([0-9]*\) ms).*/\1/p' <<<"$said")")
  [ "$(sqlite3 -readonly "$work/copia$k.db" 'PRAGMA integrity_check')" = ok ] || fail "cópia $k: integrity_check"
  [ ! -e "$work/copia$k.db-wal" ] || fail "cópia $k deixou um -wal"
  init_tool --dir "$data" --check --file "$work/copia$k.db" >/dev/null || fail "cópia $k: --check"
  init_tool --dir "$data" --export-events "$work/depois.csv" --overwrite >/dev/null
  cp "$work/copia$k.db" "$work/copia.db"
  mkdir -p "$work/c" && cp "$work/copia$k.db" "$work/c/Bd"
  init_tool --dir "$work/c" --export-events "$work/copia.csv" --overwrite >/dev/null
  # Every record exported before the copy began is in it, but for the oldest
  # ones overwritten since (no more than were written meanwhile).
  python3 - "$work/antes.csv" "$work/copia.csv" "$work/depois.csv" <<'PY' || fail "cópia $k perdeu registros"
import sys
before, copy, after = (open(p, 'rb').read().split(b'\r\n')[1:-1] for p in sys.argv[1:])
held = set(copy)
missing = [i for i, r in enumerate(before) if r not in held]
assert before[-1] in held, 'o registro mais novo antes da cópia falta'
assert missing == list(range(len(missing))), f'faltam registros que não eram os mais antigos: {missing[:5]}'
written = len(set(after) - set(before))
assert len(missing) <= written, f'{len(missing)} faltam, {written} gravados durante a cópia'
PY
  no_box "cópia $k"
done
ok "20 cópias conferidas"
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "   tempo das cópias (anel cheio, máquina carregada): mediana $(sed -n "$(((${#times[@]} + 1) / 2))p" <<<"$sorted") ms, máximo $(tail -n1 <<<"$sorted") ms"

step "restaurar com o painel aberto é recusado"
if init_tool --dir "$data" --restore "$work/copia1.db" 2>"$work/restore.err"; then
  fail "restaurou com o painel aberto"
fi
grep -q "O Painel R2T6 está aberto com a pasta de dados" "$work/restore.err" || fail "mensagem: $(cat "$work/restore.err")"
compgen -G "$data/Bd.anterior-*" >/dev/null && fail "deixou um Bd.anterior com o painel aberto"
ok "recusado: $(head -n1 "$work/restore.err")"

step "o painel fecha; a cópia danificada é recusada, a boa é restaurada"
kill "$chatter_pid"
no_box "fim"
kill -TERM "$panel"
until_ok 10 '! kill -0 "$panel" 2>/dev/null' || die "o painel não fechou"
cp "$work/copia1.db" "$work/ruim.db"
truncate -s 8192 "$work/ruim.db"
before=$(md5sum <"$db")
if init_tool --dir "$data" --restore "$work/ruim.db" 2>"$work/restore.err"; then fail "restaurou uma cópia danificada"; fi
[ "$(md5sum <"$db")" = "$before" ] || fail "a cópia recusada mudou o Bd"
want=$(sqlite3 -readonly "$work/copia20.db" 'SELECT count(*), max(rowid) FROM BD_Eventos')
init_tool --dir "$data" --restore "$work/copia20.db" >/dev/null || fail "a cópia boa não foi restaurada"
[ -e "$data/Bd.anterior-$(date +%F)" ] || fail "sem Bd.anterior-$(date +%F)"
[ ! -e "$data/Bd-wal" ] || fail "ficou um Bd-wal ao lado do Bd restaurado"
[ "$(sqlite3 -readonly "$db" 'SELECT count(*), max(rowid) FROM BD_Eventos')" = "$want" ] || fail "o Bd não é a cópia"
init_tool --dir "$data" --check >/dev/null || fail "o Bd restaurado não passa em --check"
ok "restaurado; o anterior em Bd.anterior-$(date +%F)"

if ((failures)); then
  echo "e2e-records: $failures falha(s)" >&2
  exit 1
fi
echo "e2e-records: tudo certo em $(elapsed) s"
