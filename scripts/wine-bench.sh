#!/usr/bin/env bash
# What the panel costs under wine and on Linux, each as a ratio to the floors
# (bench/floor.cpp, r2t6-floor) of its own platform, in one run on one X
# server: fifteen simulated modules on 127.0.0.1; the floor polls them alone;
# the panel shows all fifteen columns (">10", 2000 x 870) and every module is
# connected by a click on its cell. Each is measured from outside over windows
# of N seconds (default 30): CPU seconds per second and resident memory of its
# process, and under wine also with wineserver, which does part of wine's work.
# Two windows, as the display rows of the Linux bench: steady polling, stated
# against the bare poller; then input 1 of every module changing once a second
# (fifteen changes a second, each recorded), stated against the durable floor
# (r2t6-floor --records), which keeps every change in a database as the panel
# must. On each platform both floors run before and after the panel, and the
# panel is stated against the mean of the two.
# Needs the Linux build (build/) and scripts/windows-build.sh's.
#   bash scripts/wine-bench.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
bin=$root/build
# shellcheck source=scripts/lib/all.sh
. "$root/scripts/lib/all.sh"
setup=$(windows_installer)
floor_exe=$root/build-win/cmake/bench/r2t6-floor.exe
for f in "$setup" "$floor_exe"; do
  [ -e "$f" ] || { echo "falta $f: rode bash scripts/windows-build.sh" >&2; exit 1; }
done
for f in bench/r2t6-floor src/painel-r2t6 tools/painel-r2t6-init tools/painel-r2t6-sim tools/r2t6-layout; do
  [ -x "$bin/$f" ] || { echo "falta $bin/$f: rode bash scripts/build.sh" >&2; exit 1; }
done
session
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
own_display 2560x1080
panel_layout 6 2000x870 || { echo "sem as medidas da janela (r2t6-layout)" >&2; exit 1; }

# shellcheck disable=SC2046 # fifteen serials
start_sim $(seq 10001 10015)
register=() polls=()
for p in $(seq 15); do
  port=$(sim_port $((p - 1)))
  register+=(--add-module "Local $p:$p:127.0.0.1:$port:$((10000 + p))")
  polls+=("$port:$((10000 + p))")
done
fifteen_columns() { # database: ">10" laid out 2000 x 870
  sqlite3 "$1" "UPDATE Bd_Valores SET Qtde_modulos = 7, Form_width = 2000, Form_heigth = 870 WHERE rowid = (SELECT min(rowid) FROM Bd_Valores);"
}

# CPU time from the scheduler's own count, in nanoseconds, summed over a
# process's threads: the clock ticks of /proc/PID/stat (10 ms) are too coarse
# for a floor that takes a millisecond a second.
sample() { # pid -> "cpu_ns rss_kb"
  local t=0 s f
  for f in /proc/"$1"/task/*/schedstat; do
    read -r -a s <"$f" || continue
    t=$((t + s[0]))
  done
  echo "$t $(awk '/^VmRSS/ { print $2 }' "/proc/$1/status")"
}
# measure LABEL PID [HELPER_PID]: CPU s/s over one window of $seconds (after
# $settle seconds) and resident MB at its end, of PID and, when given, of PID and
# HELPER_PID together over the same window ("LABEL + wineserver"). Printed,
# and kept in $work/figures as "label|cpu|mb".
measure() {
  local label=$1 a=() b=() ha=() hb=()
  sleep "$settle"
  read -r -a a <<<"$(sample "$2")"
  [ -z "${3:-}" ] || read -r -a ha <<<"$(sample "$3")"
  sleep "$seconds"
  read -r -a b <<<"$(sample "$2")"
  [ -z "${3:-}" ] || read -r -a hb <<<"$(sample "$3")"
  figure "$label" $((b[0] - a[0])) "${b[1]}"
  [ -z "${3:-}" ] || figure "$label + wineserver" $((b[0] - a[0] + hb[0] - ha[0])) $((b[1] + hb[1]))
}
figure() { # label cpu_ns rss_kb
  awk -v l="$1" -v t="$2" -v r="$3" -v s="$seconds" 'BEGIN {
    printf "%-40s %8.5f CPU s/s   %7.1f MB resident\n", l, t / 1e9 / s, r / 1024
    printf "%s|%.7f|%.3f\n", l, t / 1e9 / s, r / 1024 >> ENVIRON["work"] "/figures"
  }'
}
export work
polled() { awk '$1 == "rx" { print $2 }' "$work/sim.out" | sort -u | wc -l; }

# Processes of this session's wine prefix (the machine may run other prefixes).
in_prefix() { # pgrep's options and pattern -> the pids it finds in the prefix, oldest first
  local p
  for p in $(pgrep "$@"); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done
  return 0
}
wineserver_pid() { in_prefix -x 'wineserver(64)?' | awk 'NR == 1'; }

# toggling on|off: from on, input 1 of every module changes once a second
# (fifteen input changes a second), until off puts every input back to off.
toggling() {
  if [ "$1" = on ]; then
    (
      n=0
      while :; do
        n=$((n + 1))
        bits=0000
        ((n % 2 == 0)) || bits=1000
        for i in $(seq 0 14); do sim "inputs $i $bits"; done
        sleep 1
      done
    ) &
    toggler=$!
    pids+=("$toggler")
  else
    kill "$toggler"
    wait "$toggler" 2>/dev/null || true
    for i in $(seq 0 14); do sim "inputs $i 0000"; done
    sleep 1
  fi
}

# measure_both LABEL PID [HELPER_PID]: the steady window as "LABEL", then the
# window of fifteen changes a second as "LABEL, 15 mudanças/s".
measure_both() {
  measure "$@"
  toggling on
  measure "$1, 15 mudanças/s" "${@:2}"
  toggling off
}

# floor LABEL RECORDS PROGRAM...: the floor until all fifteen modules
# answered, measured, then ended. Without RECORDS the bare poller, measured
# in steady polling; with it the durable floor, keeping its records in the
# database RECORDS (as the program sees the path), measured while the inputs
# change. Under wine the program runs in a process of wine's, found in the
# prefix, and is measured with wineserver.
floor() {
  local label=$1 records=$2 pid started helper=() args=()
  shift 2
  [ -z "$records" ] || args=(--records "$records")
  "$@" "${args[@]}" 127.0.0.1 "${polls[@]}" >"$work/floor.out" 2>&1 &
  started=$!
  pids+=("$started")
  until_ok 30 'grep -q "^polling 15" "$work/floor.out"' ||
    { echo "o piso não consultou os 15 módulos: $(cat "$work/floor.out")" >&2; exit 1; }
  if ((under_wine)); then
    pid=$(in_prefix -f 'r2t6-floor\.exe' | awk 'NR == 1')
    helper=("$(wineserver_pid)")
  else
    pid=$started
  fi
  if [ -n "$records" ]; then
    toggling on
    measure "$label" "$pid" "${helper[@]}"
    toggling off
  else
    measure "$label" "$pid" "${helper[@]}"
  fi
  end "$pid" "$started"
}
# floors WHEN PLATFORM PROGRAM...: the bare and the durable floor, labelled
# "PLATFORM, piso (WHEN)" and "PLATFORM, piso durável (WHEN)".
floors() {
  local when=$1 platform=$2
  shift 2
  floor "$platform, piso ($when)" "" "$@"
  floor "$platform, piso durável ($when)" "$records" "$@"
}
end() { # pid started: ends pid; started (its own or wine's launcher) is waited for
  kill "$1"
  wait "$2" 2>/dev/null || true
  until_ok 10 "! kill -0 $1" || { echo "o processo $1 não terminou" >&2; exit 1; }
}

# panel LABEL PID STARTED: clicks the fifteen connection cells of the panel's
# window, waits until every module is polled, and measures the panel's process.
panel() {
  local label=$1 pid=$2 started=$3 win p
  until_ok 30 '[ -n "$(panel_window)" ]' || { echo "a janela do painel não apareceu: $(cat "$work/panel.log")" >&2; exit 1; }
  sleep 1
  win=$(panel_window)
  geometry_of "$win"
  : >"$work/sim.out"
  for p in $(seq 15); do
    # shellcheck disable=SC2046 # "x y"
    click_at $(panel_cell_point "$p" 0)
    sleep 0.3
  done
  until_ok 10 '[ "$(polled)" = 15 ]' || echo "aviso: $(polled) de 15 módulos consultados" >&2
  kill -0 "$pid" 2>/dev/null || { echo "o painel terminou: $(cat "$work/panel.log")" >&2; exit 1; }
  if ((under_wine)); then
    measure_both "$label" "$pid" "$(wineserver_pid)"
  else
    measure_both "$label" "$pid"
  fi
  end "$pid" "$started"
}

# The durable floor's database: made as the panel's, by the tool, in a data
# folder of its own.
XDG_DATA_HOME=$work/floor-xdg "$bin/tools/painel-r2t6-init" "${register[@]}" >/dev/null
floor_db=$work/floor-xdg/QLM_RediruZedozeda_T6/Bd

# Linux: floors, panel, floors.
under_wine=0 settle=3 records=$floor_db
export XDG_DATA_HOME=$work/xdg
"$bin/tools/painel-r2t6-init" "${register[@]}" >/dev/null
fifteen_columns "$XDG_DATA_HOME/QLM_RediruZedozeda_T6/Bd"
floors antes Linux "$bin/bench/r2t6-floor"
QT_QPA_PLATFORM=xcb "$bin/src/painel-r2t6" >"$work/panel.log" 2>&1 &
pids+=("$!")
panel "Linux (xcb), painel" "$!" "$!"
floors depois Linux "$bin/bench/r2t6-floor"

# Windows: the installed panel under wine, between two runs of the floor.
wine_prefix "$work/prefix" || { echo "o prefixo do wine não ficou pronto" >&2; exit 1; }
under_wine=1
wine "$setup" /S >/dev/null 2>&1
until_ok 30 '[ -e "$drive/Program Files/Painel R2T6/painel-r2t6.exe" ]' || { echo "o instalador não instalou" >&2; exit 1; }
wine "C:\\Program Files\\Painel R2T6\\painel-r2t6-init.exe" "${register[@]}" >/dev/null 2>&1
fifteen_columns "$drive/QLM_RediruZedozeda_T6/Bd"
# The installer's and the tool's aftermath over (wine's own processes end, the
# registry is written), and longer to settle: wine starts its services again
# with the first program, and wineserver's share would count their start.
wineserver -w
settle=10
# The durable floor's records on the prefix's own drive, where the panel keeps its.
mkdir -p "$drive/piso"
cp "$floor_db" "$drive/piso/Bd"
records='C:\piso\Bd'
floors antes wine wine "$floor_exe"
wine "C:\\Program Files\\Painel R2T6\\painel-r2t6.exe" >"$work/panel.log" 2>&1 &
started=$!
pids+=("$started")
until_ok 30 '[ -n "$(in_prefix -f "painel-r2t6\.exe")" ]' || { echo "o painel não iniciou no wine" >&2; exit 1; }
panel "wine, painel" "$(in_prefix -f 'painel-r2t6\.exe' | awk 'NR == 1')" "$started"
floors depois wine wine "$floor_exe"

# Each panel against the mean of its platform's two floors of the same
# window (steady: the bare poller; changes: the durable floor); the wine
# floors against the Linux ones.
echo
awk -F'|' '
  { cpu[$1] = $2; mb[$1] = $3 }
  function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
  function row(label, c, m, fc, fm) { printf "%-52s %9.5f %8s %9.1f %8s\n", label, c, ratio(c, fc), m, ratio(m, fm) }
  function ratios(label, c, fc, m, fm) { printf "%-52s %9s %8s %9s %8s\n", label, "", ratio(c, fc), "", ratio(m, fm) }
  function both(key, with, of) { return (of[key " (antes)" with] + of[key " (depois)" with]) / 2 }
  # platform, floor, window of the panel ("" or ", 15 mudanças/s"), helper ("" or " + wineserver")
  function rows(p, f, w, h, panel,   fc, fm) {
    fc = both(p ", " f, h, cpu); fm = both(p ", " f, h, mb)
    row(p ", " f h " (média)", fc, fm, fc, fm)
    row(panel w h, cpu[panel w h], mb[panel w h], fc, fm)
  }
  END {
    printf "%-52s %9s %8s %9s %8s\n", "", "CPU s/s", "x piso", "MB", "x piso"
    m = ", 15 mudanças/s"
    rows("Linux", "piso", "", "", "Linux (xcb), painel")
    rows("Linux", "piso durável", m, "", "Linux (xcb), painel")
    rows("wine", "piso", "", "", "wine, painel")
    rows("wine", "piso durável", m, "", "wine, painel")
    rows("wine", "piso", "", " + wineserver", "wine, painel")
    rows("wine", "piso durável", m, " + wineserver", "wine, painel")
    for (i = 0; i < 2; i++) {
      f = i ? "piso durável" : "piso"
      lc = both("Linux, " f, "", cpu); lm = both("Linux, " f, "", mb)
      ratios("wine, " f " / Linux, " f, both("wine, " f, "", cpu), lc, both("wine, " f, "", mb), lm)
      ratios("wine, " f " + wineserver / Linux, " f, both("wine, " f, " + wineserver", cpu), lc,
             both("wine, " f, " + wineserver", mb), lm)
    }
  }' "$work/figures"
