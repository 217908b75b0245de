#!/usr/bin/env bash
# A picture of the installed Windows panel under wine: three simulated modules
# connected by clicks on their cells ("03", 592 x 450), a few inputs on, an
# output switched on and one pulsed, into a PNG (default docs/painel-wine.png).
# Needs the installer of scripts/windows-build.sh and the Linux build (the
# simulator).
#   bash scripts/wine-screenshot.sh [PNG]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/painel-wine.png}")
bin=$root/build
. "$root/scripts/lib/all.sh"
setup=$(windows_installer)
[ -e "$setup" ] || { echo "falta $setup: rode bash scripts/windows-build.sh" >&2; exit 1; }
bash "$root/scripts/deps.sh" xvfb xdotool x11-apps sqlite3 wine wine64 imagemagick
session
own_display 1280x800

start_sim 10001 10002 10003

brazilian_locale
export LANG=pt_BR.UTF-8
wine_prefix "$work/prefix"
layout_probe=(wine "$root/build-win/cmake/tools/r2t6-layout.exe")
panel_layout 2 592x450
wine "$setup" /S >/dev/null 2>&1
until_ok 30 '[ -e "$WINEPREFIX/drive_c/Program Files/Painel R2T6/painel-r2t6.exe" ]'
wine "C:\\Program Files\\Painel R2T6\\painel-r2t6-init.exe" \
  --add-module "Portaria:1:127.0.0.1:$(sim_port 0):10001" --add-module "Garagem:2:127.0.0.1:$(sim_port 1):10002" \
  --add-module "Depósito:3:127.0.0.1:$(sim_port 2):10003" >/dev/null 2>&1
sqlite3 "$WINEPREFIX/drive_c/QLM_RediruZedozeda_T6/Bd" \
  "UPDATE Bd_Valores SET Qtde_modulos = 3, Form_width = 592, Form_heigth = 450 WHERE rowid = (SELECT min(rowid) FROM Bd_Valores);"
(wine "C:\\Program Files\\Painel R2T6\\painel-r2t6.exe" >/dev/null 2>&1 &) # not a job of this shell: wineserver ends it
until_ok 30 '[ -n "$(panel_window)" ]'
win=$(panel_window)
sleep 1
geometry_of "$win"
cell() { # position row
  local x y
  read -r x y <<<"$(panel_cell_point "$1" "$2")"
  click_at "$x" "$y"
}
polled() { awk '$1 == "rx" { print $2 }' "$work/sim.out" | sort -u | wc -l; }
for p in 1 2 3; do cell "$p" 0; sleep 0.5; done
until_ok 10 '[ "$(polled)" = 3 ]'
sim "inputs 0 1010"
sim "inputs 2 0001"
cell 1 5  # Portaria S1 on
cell 3 6  # Depósito S2 on
sleep 2
xdotool mousemove 0 0
sleep 1
xwd -id "$win" -silent -out "$work/panel.xwd"
mkdir -p "$(dirname "$out")"
convert "xwd:$work/panel.xwd" "$out"
echo "$out"
