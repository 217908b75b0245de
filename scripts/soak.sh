#!/usr/bin/env bash
# The built panel for a long run, as an operator would keep it: on a real X
# server (Xvfb) with fifteen simulated modules on 127.0.0.1, every module
# connected with a click on its cell, driven from outside by mouse and keyboard
# (xdotool), with faults on a schedule: modules going silent until dropped,
# links reset in the middle of a reply, garbage, listeners closed and opened
# again, and another program holding a write lock on Bd for a few seconds.
# Boxes are answered with Enter. Between the faults inputs change and outputs
# are clicked, one module at a time in turn.
#
# Every 10 s it samples the panel's resident memory, descriptors and threads,
# and how long a lamp takes to follow an input (from the module's change to
# the lamp's new colour on the screen). Every record in the file is checked,
# module by module and in order, against what the run made the modules do:
# every input change, output command, connection and disconnection, worded as
# the panel words them. At the end: the exit image, a clean exit, and the file
# (integrity, the ring's shape, the newest records in Bd alone).
#
# Prints a table with each figure's slope over the second half of the run and
# fails on a crash, a lost or unexpected record, growth over the second half
# (resident memory more than 1 MB, descriptors more than 2, any thread), or a
# lamp slower than 2 s (outside the lock).
#   bash scripts/soak.sh --minutes N [--build DIR] [--keep DIR]
#     --minutes N  length of the run after every module is connected (default 10)
#     --build DIR  the build folder (default build/)
#     --keep DIR   copy the samples, the records and the panel's output there
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
minutes=10
bin=$root/build
keep=
while (($#)); do
  case $1 in
    --minutes) minutes=$2 && shift 2 ;;
    --build) bin=$2 && shift 2 ;;
    --keep) keep=$2 && shift 2 ;;
    *) echo "uso: soak.sh [--minutes N] [--build DIR] [--keep DIR]" >&2 && exit 2 ;;
  esac
done
bin=$(cd "$bin" && pwd)
bash "$root/scripts/deps.sh" xvfb xdotool x11-apps x11-utils sqlite3

session
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
failures=0
exec 5>&2  # failures are told here also from inside a condition that until_ok silences
say() { echo "[$(date +%T)] $*"; }
fail() {
  say "FALHOU: $*" >&5
  failures=$((failures + 1))
}
die() {
  say "FALHOU: $*" >&2
  sed 's/^/   | /' "$work/panel.log" >&2 2>/dev/null || true
  exit 1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

own_display 2560x1080 || die "Xvfb não iniciou: $(cat "$work/xvfb.log")"
until_ok 10 'xwd -root -silent -out /dev/null' || die "display $DISPLAY não responde"

# --- Fifteen modules; commands through a pipe.
# shellcheck disable=SC2046 # fifteen serials
start_sim $(seq 10001 10015)

# --- The data folder: fifteen modules, all fifteen columns in a 2000 x 870
# window, and a full ring (rows numbered 0..200 in table order, the shape the
# panel keeps once it has come round), so every record is found by its number;
# output 4 of every module pulses (time code 10), the others switch.
data=$work/QLM_RediruZedozeda_T6
db=$data/Bd
local_of() { printf 'Galpão%02d' "$1"; }
mods=()
for p in $(seq 15); do
  port=$(sim_port $((p - 1)))
  mods+=(--add-module "$(local_of "$p"):$p:127.0.0.1:$port:$((10000 + p))")
done
"$bin/tools/painel-r2t6-init" --dir "$data" "${mods[@]}" >/dev/null
sqlite3 "$db" "DELETE FROM BD_Eventos;
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
  INSERT INTO BD_Eventos (Indice, Tipo_evento, Descrição, Data_evento, Hora_evento, Ip_causador, Ns_causador, Acao)
    SELECT i, '', '', '', '', '', '', '' FROM n;
  UPDATE Bd_Valores SET Qtde_modulos = 7, Form_width = 2000, Form_heigth = 870, Ultimo_indice_registrado = 0
    WHERE rowid = (SELECT min(rowid) FROM Bd_Valores);
  UPDATE Bd_Valores SET BT4p = 1, BT4t = 10 WHERE rowid > (SELECT min(rowid) FROM Bd_Valores);"

# --- The panel.
XDG_DATA_HOME=$work QT_QPA_PLATFORM=xcb "$bin/src/painel-r2t6" >"$work/panel.log" 2>&1 &
panel=$!
pids+=("$panel")
until_ok 20 '[ -n "$(panel_window)" ]' || die "a janela principal não apareceu"
win=$(panel_window)
geometry_of "$win"
say "janela principal ${WIDTH}x$HEIGHT em $X,$Y"

# Where things are in ">10" at 2000 x 870 (the upper band holds positions 1..5
# and 11..15 side by side, the lower one 6..10): row 0 the connection cell,
# 1..4 the inputs, 5..8 the outputs.
panel_layout 6 2000x870 Image1 || die "sem as medidas da janela (r2t6-layout)"
click_cell() {
  local x y
  read -r x y <<<"$(panel_cell_point "$1" "$2")"
  # Without --sync: it waits for a motion that never comes when the pointer is already there.
  xdotool mousemove "$x" "$y" click 1
}
lamp_colour() { # position row, from a fresh shot
  local x y
  read -r x y <<<"$(panel_lamp_point "$1" "$2")"
  pixel "$x" "$y"
}

# --- Boxes: dialogs of the panel bearing the program's name, answered with Enter.
boxes=0
box_of() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$panel" --name '^Painel R2T6$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w" && return
  done
}
answer_boxes() {
  local w
  while w=$(box_of) && [ -n "$w" ]; do
    xdotool windowfocus --sync "$w" key Return 2>/dev/null || true
    boxes=$((boxes + 1))
    until_ok 3 '[ "$(box_of)" != "$w" ]' || break
  done
}

# --- Records. want[L] holds what module L's records must be, in order; the
# reader takes every record new in the file (numbers from the last one read up
# to the settings row's next number, read in one transaction) and checks it
# against the front of its module's list.
declare -A want
next_read=0
records=0
mismatches=0
expect() { # position kind text
  local l
  l=$(local_of "$1")
  case $2 in
    con) want[$l]+="Conexão|Conectado a $l|127.0.0.1|- - - - -"$'\n' ;;
    dis) want[$l]+="Desconexão|Desconectado de $l|127.0.0.1|- - - - -"$'\n' ;;
    in) want[$l]+="Entrada|$l: $3|127.0.0.1|$((10000 + $1))"$'\n' ;;
    out) want[$l]+="Saída|$l: $3|127.0.0.1|$((10000 + $1))"$'\n' ;;
  esac
}
waiting_for() { local l; l=$(local_of "$1"); [ -n "${want[$l]:-}" ]; }
read_records() {
  local dump n line idx rest l front
  dump=$(sqlite3 -readonly -separator '|' "$db" "BEGIN;
    SELECT Ultimo_indice_registrado FROM Bd_Valores ORDER BY rowid LIMIT 1;
    SELECT Indice, Tipo_evento, Descrição, Ip_causador, Ns_causador FROM BD_Eventos;
    COMMIT;" 2>/dev/null) || return 0
  n=$(head -n1 <<<"$dump")
  declare -A row=()
  while IFS= read -r line; do
    idx=${line%%|*}
    row[$idx]=${line#*|}
  done < <(tail -n +2 <<<"$dump")
  while [ "$next_read" != "$n" ]; do
    rest=${row[$next_read]:-}
    printf '%s|%s\n' "$next_read" "$rest" >>"$work/records.txt"
    records=$((records + 1))
    l=
    case $rest in
      Conexão\|Conectado\ a\ *) l=${rest#Conexão|Conectado a } && l=${l%%|*} ;;
      Desconexão\|Desconectado\ de\ *) l=${rest#Desconexão|Desconectado de } && l=${l%%|*} ;;
      *) l=${rest#*|} && l=${l%%: *} ;;
    esac
    front=
    [ -n "$l" ] && front=${want[$l]:-} && front=${front%%$'\n'*}
    if [ -n "$front" ] && [ "$front" = "$rest" ]; then
      want[$l]=${want[$l]#*$'\n'}
    else
      fail "registro $next_read: '$rest'; esperado de $l: '${front:-nenhum}'"
      mismatches=$((mismatches + 1))
    fi
    next_read=$(((next_read + 1) % 201))
  done
}
# Waits until module p's expected records are all in the file.
settled() { # position seconds
  until_ok "$2" 'read_records; ! waiting_for '"$1"
}

# --- Connecting: a click on the connection cell; its record shows it took.
# A click that lands while a box is open goes nowhere; it is made again once
# the box is answered.
first_seen=()
connect() { # position
  local tries
  expect "$1" con
  [ -n "${first_seen[$1]:-}" ] || for n in 1 2 3 4; do expect "$1" in "E$n-OFF"; done
  first_seen[$1]=1
  for tries in 1 2 3; do
    answer_boxes
    click_cell "$1" 0
    settled "$1" 3 && return 0
  done
  fail "posição $1 não conectou"
}
# Module state as the run set it.
declare -a inputs relays
for p in $(seq 15); do inputs[p]=0000 relays[p]=0000; done
flip() { # bits n -> bits with item n flipped
  local b=$1 n=$2
  echo "${b:0:n-1}$((1 - ${b:n-1:1}))${b:n}"
}
change_input() { # position n
  inputs[$1]=$(flip "${inputs[$1]}" "$2")
  expect "$1" in "E$2-$([ "${inputs[$1]:$2-1:1}" = 1 ] && echo ON || echo OFF)"
  sim "inputs $(($1 - 1)) ${inputs[$1]}"
}
click_output() { # position n: outputs 1..3 switch, output 4 pulses (as the folder above sets them)
  local tries
  if (($2 == 4)); then
    expect "$1" out "S4 pulsada"
  else
    relays[$1]=$(flip "${relays[$1]}" "$2")
    expect "$1" out "S$2 $([ "${relays[$1]:$2-1:1}" = 1 ] && echo ligada || echo desligada)"
  fi
  for tries in 1 2 3; do
    answer_boxes
    click_cell "$1" $((4 + $2))
    settled "$1" 3 && return 0
  done
  fail "saída $2 da posição $1 não foi registrada"
}

# --- Samples every 10 s: resident memory, descriptors, threads, lamp latency.
echo "s rss_mb fds threads lamp_ms" >"$work/samples.txt"
lamp=0
time_lamp() { # position: flips input 1 and sets lamp to the ms until its lamp shows it
  local before t0 c
  shot
  before=$(lamp_colour "$1" 1)
  t0=$(now_ms)
  change_input "$1" 1
  while :; do
    shot
    c=$(lamp_colour "$1" 1)
    [ "$c" != "$before" ] && break
    (($(now_ms) - t0 < 10000)) || break
  done
  lamp=$(($(now_ms) - t0))
}
sample() { # seconds since start, position to time
  local rss fds thr
  rss=$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$panel/status")
  thr=$(awk '/^Threads/ { print $2 }' "/proc/$panel/status")
  fds=$(ls "/proc/$panel/fd" | wc -l)
  time_lamp "$2"
  echo "$1 $rss $fds $thr $lamp" >>"$work/samples.txt"
  ((lamp <= 2000)) || fail "lâmpada da posição $2 levou $lamp ms"
  settled "$2" 5 || fail "sem registro da entrada 1 da posição $2"
}

# --- Connect all fifteen.
for p in $(seq 15); do connect "$p"; done
for p in $(seq 15); do waiting_for "$p" && fail "posição $p: faltam registros: ${want[$(local_of "$p")]}"; done
say "15 módulos conectados; $records registros conferidos"

# --- Faults in rotation. One module at a time is under a fault (`down`); the
# others go on being driven. Each fault ends with the module connected again.
faults=(silent reset garbage listen lock)
fault_no=0
down=0
fault=
fault_since=0
counts=()
start_fault() { # kind position
  fault=$1 down=$2 fault_since=$(date +%s)
  counts[$fault_no]=$1
  say "falha: $1 na posição $2"
  case $1 in
    silent | garbage | reset) sim "mode $((down - 1)) $1" && expect "$down" dis ;;
    listen) sim "listen $((down - 1)) off" && expect "$down" dis ;;
    lock)
      # Another program holds the write lock for 4 s; an input changes meanwhile.
      { echo "BEGIN IMMEDIATE;"; sleep 4; echo "ROLLBACK;"; } | sqlite3 "$db" &
      pids+=($!)
      lock_holder=$!
      sleep 0.3
      change_input "$down" 2
      ;;
  esac
}
progress_fault() {
  local age=$(($(date +%s) - fault_since))
  case $fault in
    silent | garbage | reset | listen)
      if waiting_for "$down"; then
        if ((age >= 40)); then
          fail "posição $down não caiu em 40 s ($fault)"
          end_fault
        fi
        return 0
      fi
      # Dropped and recorded: back to normal, connected again by a click.
      if [ "$fault" = listen ]; then
        answer_boxes
        click_cell "$down" 0  # refused: nothing listens, nothing recorded
        sleep 0.5
        read_records
        waiting_for "$down" && fail "um clique com o módulo fora do ar gerou registro"
        sim "listen $((down - 1)) on"
      else
        sim "mode $((down - 1)) normal"
      fi
      connect "$down"
      end_fault
      ;;
    lock)
      if kill -0 "$lock_holder" 2>/dev/null; then return; fi
      settled "$down" 5 || fail "o registro feito sob a trava não foi gravado"
      end_fault
      ;;
  esac
}
end_fault() {
  fault='' down=0
  fault_no=$((fault_no + 1))
}

t0=$(date +%s)
end=$((t0 + minutes * 60))
next_sample=$t0
next_fault=$((t0 + 20))
turn=0
action=0
while (($(date +%s) < end)); do
  kill -0 "$panel" 2>/dev/null || die "o painel terminou durante a execução"
  answer_boxes
  read_records
  [ -n "$fault" ] && progress_fault
  if [ -z "$fault" ] && (($(date +%s) >= next_fault)); then
    turn=$((turn % 15 + 1))
    start_fault "${faults[fault_no % ${#faults[@]}]}" "$turn"
    next_fault=$(($(date +%s) + 30))
  fi
  # The next module in turn that is not under a fault.
  turn=$((turn % 15 + 1))
  [ "$turn" = "$down" ] && turn=$((turn % 15 + 1))
  if (($(date +%s) >= next_sample)) && [ "$fault" != lock ]; then
    sample $(($(date +%s) - t0)) "$turn"
    next_sample=$((next_sample + 10))
    continue
  fi
  action=$((action + 1))
  n=$((action % 4 + 1))
  if ((action % 3)); then
    change_input "$turn" "$n"
  elif [ "$fault" != lock ]; then
    click_output "$turn" "$n"
  fi
  sleep 0.7
done
# The last fault is seen through; then nothing more is owed.
until [ -z "$fault" ]; do
  answer_boxes
  read_records
  progress_fault
  sleep 0.5
done
for p in $(seq 15); do settled "$p" 5 || fail "posição $p: faltam registros: ${want[$(local_of "$p")]}"; done
say "$records registros conferidos, $boxes caixas respondidas"

# --- The exit image: every link is closed and recorded, the program ends by itself.
for p in $(seq 15); do expect "$p" dis; done
answer_boxes
read -r ix iy <<<"$(panel_widget_point Image1)"
xdotool mousemove "$ix" "$iy" click 1
until_ok 15 '! kill -0 '"$panel" || die "o programa não terminou depois da imagem de saída"
status=0
wait "$panel" || status=$?
((status == 0)) || fail "o programa terminou com código $status"
read_records
for p in $(seq 15); do waiting_for "$p" && fail "posição $p: faltam registros: ${want[$(local_of "$p")]}"; done

# --- The file: whole, the ring in its shape, and Bd alone holds the newest records.
[ "$(sqlite3 -readonly "$db" 'PRAGMA integrity_check;')" = ok ] || fail "integrity_check: $(sqlite3 -readonly "$db" 'PRAGMA integrity_check;')"
shape=$(sqlite3 -readonly "$db" "SELECT group_concat(Indice, ',') FROM (SELECT Indice FROM BD_Eventos ORDER BY rowid);")
[ "$shape" = "$(seq -s, 0 200)" ] || fail "o anel não tem a forma 0..200: $shape"
mkdir "$work/alone" && cp "$db" "$work/alone/Bd"
newest=$(sqlite3 -readonly -separator '|' "$work/alone/Bd" "SELECT Indice, Tipo_evento, Descrição, Ip_causador, Ns_causador FROM BD_Eventos ORDER BY rowid;" |
  awk -F'|' -v n="$next_read" '{ k = ($1 - n + 201) % 201; print k "\t" $0 }' | sort -n | cut -f2 | tail -n 30)
[ "$newest" = "$(tail -n 30 "$work/records.txt")" ] && say "Bd sozinho (sem Bd-wal) tem os 30 registros mais novos" ||
  fail "Bd sozinho difere dos registros conferidos"

# --- The table: each figure at the start, half-way and at the end, and its
# least-squares slope over the second half (per hour) with the rise it fits.
half=$((minutes * 30))
awk -v half="$half" '
  NR == 1 { next }
  { t[NR] = $1; for (k = 2; k <= 5; k++) v[k, NR] = $k; n = NR }
  END {
    split("rss_mb fds threads lamp_ms", name, " ")
    printf "\n%-26s %10s %10s %10s %10s %14s %16s\n", "figure", "first", "half-way", "last", "max", "slope/h (2nd)", "rise (2nd half)"
    for (k = 2; k <= 5; k++) {
      sx = sy = sxx = sxy = m = 0; hv = ""; mx = 0
      for (i = 2; i <= n; i++) {
        if (v[k, i] > mx) mx = v[k, i]
        if (t[i] < half) continue
        if (hv == "") { hv = v[k, i]; tfirst = t[i] }
        sx += t[i]; sy += v[k, i]; sxx += t[i] * t[i]; sxy += t[i] * v[k, i]; m++; tlast = t[i]
      }
      slope = (m > 1 && m * sxx != sx * sx) ? (m * sxy - sx * sy) / (m * sxx - sx * sx) : 0
      printf "%-26s %10s %10s %10s %10s %14.3f %16.3f\n", name[k - 1], v[k, 2], hv, v[k, n], mx, slope * 3600, slope * (tlast - tfirst)
      print name[k - 1], slope * (tlast - tfirst) > "/dev/stderr"
    }
    printf "%-26s %10d\n", "samples", n - 1
  }' "$work/samples.txt" 2>"$work/rises.txt"
while read -r figure rise; do
  case $figure in
    rss_mb) awk -v r="$rise" 'BEGIN { exit !(r > 1) }' && fail "memória residente cresceu $rise MB na segunda metade" ;;
    fds) awk -v r="$rise" 'BEGIN { exit !(r > 2) }' && fail "descritores cresceram $rise na segunda metade" ;;
    threads) awk -v r="$rise" 'BEGIN { exit !(r > 0.5) }' && fail "threads cresceram $rise na segunda metade" ;;
  esac
done <"$work/rises.txt"
faults_done=$fault_no
printf '%-26s %10s\n' "records checked" "$records" "boxes answered" "$boxes" "faults" "$faults_done" "mismatched records" "$mismatches"
if [ -n "$keep" ]; then
  mkdir -p "$keep" && cp "$work/samples.txt" "$work/records.txt" "$work/panel.log" "$keep/"
fi
if ((failures)); then
  echo "soak: $failures verificação(ões) falharam" >&2
  exit 1
fi
echo "soak: tudo certo ($minutes min)"
