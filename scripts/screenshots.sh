#!/usr/bin/env bash
# Makes the README's pictures in docs/: the control tab with three simulated
# modules connected and lamps lit, the event report, and the configuration tab.
# Runs the panel on a virtual display (Xvfb) and works it with the mouse and
# keyboard (xdotool), as an operator would. BUILD_DIR chooses the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-$root/build}
bash "$root/scripts/deps.sh" xvfb xauth xdotool imagemagick fonts-dejavu-core
cmake -S "$root" -B "$dir" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target painel-r2t6 painel-r2t6-init painel-r2t6-sim >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=("$!")
export DISPLAY=$display XDG_DATA_HOME=$work/xdg XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/run"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

"$dir/tools/painel-r2t6-init" --add-module "Portaria:1:127.0.0.1:15001:10001" \
    --add-module "Garagem:2:127.0.0.1:15002:10002" --add-module "Depósito:3:127.0.0.1:15003:10003" >/dev/null
mkfifo "$work/sim.in"
"$dir/tools/painel-r2t6-sim" --module 15001:10001 --module 15002:10002 --module 15003:10003 \
    <"$work/sim.in" >/dev/null &
pids+=("$!")
exec 3>"$work/sim.in"
echo "inputs 0 1010" >&3
echo "inputs 1 0110" >&3
echo "inputs 2 0001" >&3

"$dir/src/painel-r2t6" >/dev/null 2>&1 &
pids+=("$!")
main=$(xdotool search --sync --onlyvisible --name '^Painel de Controle R2T6 - Servidor$' | awk 'NR == 1')
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"  # X, Y, WIDTH, HEIGHT
x0=$X y0=$Y

click() {  # x y, relative to the main window
    xdotool mousemove $((x0 + $1)) $((y0 + $2)) click 1
    sleep 0.4
}
shot() {  # window file: what the screen shows where the window is
    eval "$(xdotool getwindowgeometry --shell "$1")"
    import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$root/docs/$2"
    echo "docs/$2"
}

# Control tab: connect the three modules (their location cells), then switch
# relays with their output cells (one from the module's side).
for p in 0 1 2; do click $((100 + p * 194)) 135; done
sleep 1.5
click 100 285  # "SAÍDA 1" of Portaria
click 294 316  # "SAÍDA 2" of Garagem
echo "relays 2 0011" >&3
sleep 1.5
xdotool mousemove $((x0 + WIDTH - 40)) $((y0 + HEIGHT - 10))
sleep 0.5
shot "$main" painel-controle.png

# Event report (F2).
xdotool key F2
report=$(xdotool search --sync --onlyvisible --name '^Relat' | awk 'NR == 1')
sleep 1
shot "$report" painel-relatorio.png
eval "$(xdotool getwindowgeometry --shell "$report")"
xdotool mousemove $((X + WIDTH - 50)) $((Y + HEIGHT - 28)) click 1  # "Sair"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"

# Configuration tab, behind the access password.
click $((WIDTH * 3 / 4)) 82
xdotool search --sync --onlyvisible --name '.' >/dev/null
sleep 0.8
xdotool type --delay 80 1234
xdotool key Return
# Accepting the password disconnects the modules and says so in a box.
box=$(xdotool search --sync --onlyvisible --name '^Painel R2T6$' | awk 'NR == 1')
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) key Return
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$main")"
x0=$X y0=$Y
# Choose the first location in "Selecione local" to show its record.
click 340 126
sleep 0.8
click 340 176  # "Portaria", below the empty first item
xdotool mousemove $((x0 + WIDTH - 40)) $((y0 + HEIGHT - 10))
sleep 1
shot "$main" painel-configuracao.png
