#!/usr/bin/env bash
# What the panel costs under wine beside the same panel on Linux, in one run:
# fifteen simulated modules on 127.0.0.1, all fifteen columns in view (">10",
# 2000 x 870), every module connected by a click on its cell, then N seconds of
# steady polling (default 30). Prints CPU seconds per second and resident
# memory of the panel process (and of wineserver, which does part of wine's
# work). Needs the installer of scripts/windows-build.sh.
#   bash scripts/wine-bench.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=$root/build
. "$root/scripts/screen-lib.sh"
setup=$(windows_installer)
[ -e "$setup" ] || { echo "falta $setup: rode bash scripts/windows-build.sh" >&2; exit 1; }
session
own_display 2560x1080

mkfifo "$work/sim.in"
modules=()
for p in $(seq 15); do modules+=(--module "0:$((10000 + p))"); done
"$build/tools/painel-r2t6-sim" "${modules[@]}" <"$work/sim.in" >>"$work/sim.out" 2>&1 &
pids+=("$!")
exec 4>"$work/sim.in"
until_ok 10 'grep -q ^ready "$work/sim.out"'
register=()
for p in $(seq 15); do
  port=$(awk -v m=$((p - 1)) '$1 == "listening" && $2 == m { print $3 }' "$work/sim.out")
  register+=(--add-module "Local $p:$p:127.0.0.1:$port:$((10000 + p))")
done
fifteen_columns() { # database: ">10" laid out 2000 x 870
  sqlite3 "$1" "UPDATE Bd_Valores SET Qtde_modulos = 7, Form_width = 2000, Form_heigth = 870 WHERE rowid = (SELECT min(rowid) FROM Bd_Valores);"
}
connect_all() { # window id: a click on each of the fifteen connection cells
  local X Y WIDTH HEIGHT SCREEN c
  eval "$(xdotool getwindowgeometry --shell "$1")"
  for c in $(seq 10); do xdotool mousemove --sync $((X + 2 + (c - 1) * 194 + 92)) $((Y + 106 + 8 + 15)) click 1; sleep 0.3; done
  for c in $(seq 5); do xdotool mousemove --sync $((X + 2 + (c - 1) * 194 + 92)) $((Y + 106 + 320 + 15)) click 1; sleep 0.3; done
}
sample() { # pid... -> "cpu_seconds rss_kb" summed over the processes
  local t=0 r=0 p s
  for p in "$@"; do
    read -r -a s <"/proc/$p/stat"
    t=$((t + s[13] + s[14]))
    r=$((r + $(awk '/^VmRSS/ { print $2 }' "/proc/$p/status")))
  done
  echo "$t $r"
}
measure() { # label pid...: CPU s/s over the window, resident MB at its end
  local label=$1 a b hz
  shift
  hz=$(getconf CLK_TCK)
  sleep 3
  read -r -a a <<<"$(sample "$@")"
  sleep "$seconds"
  read -r -a b <<<"$(sample "$@")"
  awk -v l="$label" -v t=$((b[0] - a[0])) -v hz="$hz" -v s="$seconds" -v r="${b[1]}" \
    'BEGIN { printf "%-34s %8.4f CPU s/s   %7.1f MB resident\n", l, t / hz / s, r / 1024 }'
}
polled() { awk '$1 == "rx" { print $2 }' "$work/sim.out" | sort -u | wc -l; }
connect_and_measure() { # label window pid...
  local label=$1 win=$2
  shift 2
  : >"$work/sim.out"
  connect_all "$win"
  until_ok 10 '[ "$(polled)" = 15 ]' || echo "aviso: $(polled) de 15 módulos consultados" >&2
  measure "$label" "$@"
}

# Linux: the panel on the same X server.
export XDG_DATA_HOME=$work/xdg
"$build/tools/painel-r2t6-init" "${register[@]}" >/dev/null
fifteen_columns "$XDG_DATA_HOME/QLM_RediruZedozeda_T6/Bd"
QT_QPA_PLATFORM=xcb "$build/src/painel-r2t6" >/dev/null 2>&1 &
linux=$!
pids+=("$linux")
until_ok 20 '[ -n "$(xdotool search --onlyvisible --name "^Painel de Controle R2T6 - Servidor$")" ]'
sleep 1
connect_and_measure "Linux (xcb), painel" \
  "$(xdotool search --onlyvisible --name '^Painel de Controle R2T6 - Servidor$' | awk 'NR == 1')" "$linux"
kill "$linux"
wait "$linux" 2>/dev/null || true

# Windows: the installed panel under wine.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64 \
  WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,winepulse.drv,wineoss.drv="
wineboot -i >/dev/null 2>&1
wine "$setup" /S >/dev/null 2>&1
until_ok 30 '[ -e "$WINEPREFIX/drive_c/Program Files/Painel R2T6/painel-r2t6.exe" ]'
wine "C:\\Program Files\\Painel R2T6\\painel-r2t6-init.exe" "${register[@]}" >/dev/null 2>&1
fifteen_columns "$WINEPREFIX/drive_c/QLM_RediruZedozeda_T6/Bd"
wine "C:\\Program Files\\Painel R2T6\\painel-r2t6.exe" >/dev/null 2>&1 &
until_ok 30 '[ -n "$(xdotool search --onlyvisible --name "^Painel de Controle R2T6 - Servidor$")" ]'
sleep 1
panel=$(pgrep -f 'painel-r2t6\.exe' | awk 'NR == 1')
connect_and_measure "wine, painel-r2t6.exe" \
  "$(xdotool search --onlyvisible --name '^Painel de Controle R2T6 - Servidor$' | awk 'NR == 1')" "$panel"
measure "wine, painel-r2t6.exe + wineserver" "$panel" "$(pgrep -f "wineserver" | awk "NR == 1")"
