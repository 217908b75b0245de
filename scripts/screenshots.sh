#!/usr/bin/env bash
# Makes the README's pictures in docs/: the control tab with three simulated
# modules connected and lamps lit, the event report, the configuration tab, and
# a field's right-click menu there (Qt's own texts, in Portuguese).
# Runs the panel on a virtual display (Xvfb) and works it with the mouse and
# keyboard (xdotool), as an operator would. BUILD_DIR chooses the build folder;
# SHOTS_DIR where the pictures go (default docs/); PREBUILT=1 takes BUILD_DIR as
# it is, without building it (a build of another checkout, to compare with).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
dir=${BUILD_DIR:-$root/build}
bin=$dir
shots=${SHOTS_DIR:-$root/docs}
bash "$root/scripts/deps.sh" xvfb xauth xdotool imagemagick fonts-dejavu-core
if [ "${PREBUILT:-0}" != 1 ]; then
  cmake -S "$root" -B "$dir" >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target painel-r2t6 painel-r2t6-init painel-r2t6-sim r2t6-layout >/dev/null
fi
mkdir -p "$shots"

session
own_display 1280x900 || { echo "Xvfb não iniciou: $(cat "$work/xvfb.log")" >&2 && exit 1; }
export XDG_DATA_HOME=$work/xdg XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/run"

start_sim 10001 10002 10003
"$dir/tools/painel-r2t6-init" --add-module "Portaria:1:127.0.0.1:$(sim_port 0):10001" \
    --add-module "Garagem:2:127.0.0.1:$(sim_port 1):10002" --add-module "Depósito:3:127.0.0.1:$(sim_port 2):10003" >/dev/null
sim "inputs 0 1010"
sim "inputs 1 0110"
sim "inputs 2 0001"

"$dir/src/painel-r2t6" >/dev/null 2>&1 &
pids+=("$!")
main=$(xdotool search --sync --onlyvisible --name '^Painel de Controle R2T6 - Servidor$' | awk 'NR == 1')
sleep 1
geometry_of "$main"
panel_layout 5 "${WIDTH}x$HEIGHT"

click() {  # x y, on the screen
    xdotool mousemove "$1" "$2" click 1
    sleep 0.4
}
cell() { # position row
    local x y
    read -r x y <<<"$(panel_cell_point "$1" "$2")"
    click "$x" "$y"
}
picture() {  # window file: what the screen shows where the window is
    geometry_of "$1"
    import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$shots/$2"
    echo "$shots/$2"
}

# Control tab: connect the three modules (their location cells), then switch
# relays with their output cells (one from the module's side).
for p in 1 2 3; do cell "$p" 0; done
sleep 1.5
cell 1 5  # "SAÍDA 1" of Portaria
cell 2 6  # "SAÍDA 2" of Garagem
sim "relays 2 0011"
sleep 1.5
xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 10))
sleep 0.5
picture "$main" painel-controle.png

# Event report (F2).
xdotool key F2
report=$(xdotool search --sync --onlyvisible --name '^Relat' | awk 'NR == 1')
sleep 1
picture "$report" painel-relatorio.png
geometry_of "$report"
xdotool mousemove $((X + WIDTH - 50)) $((Y + HEIGHT - 28)) click 1  # "Sair"
sleep 0.5
geometry_of "$main"

# Configuration tab, behind the access password.
read -r x y <<<"$(panel_tab_point 1)"
click "$x" "$y"
xdotool search --sync --onlyvisible --name '.' >/dev/null
sleep 0.8
xdotool type --delay 80 1234
xdotool key Return
# Accepting the password disconnects the modules and says so in a box.
box=$(xdotool search --sync --onlyvisible --name '^Painel R2T6$' | awk 'NR == 1')
geometry_of "$box"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key Return
sleep 1.5
geometry_of "$main"
panel_layout 5 "${WIDTH}x$HEIGHT" --config ComboBoxLocal EditLocal
# Choose the first location in "Selecione local" to show its record.
read -r x y <<<"$(panel_widget_point ComboBoxLocal)"
click "$x" "$y"
sleep 0.8
xdotool type --delay 80 Port && xdotool key Return  # "Portaria", found in the list by its name
xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 10))
sleep 1
picture "$main" painel-configuracao.png

# The location's name field, right-clicked near its left end (the menu opens
# to the right of the pointer and stays inside the picture): Qt's menu of the field.
read -r x y <<<"$(panel_widget_point EditLocal)"
xdotool mousemove $((x - 80)) "$y" click 3
sleep 0.8
picture "$main" painel-menu.png
