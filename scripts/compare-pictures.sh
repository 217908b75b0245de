#!/usr/bin/env bash
# What the operator sees, from two builds, compared pixel for pixel: the
# README's pictures (scripts/screenshots.sh) and the control tab in the states
# a change to the cells' painting could touch: every item of the quantity
# selector (positions shown and not shown, the ">10" layout), a cell under the
# mouse, a selected cell, lamps lit and unlit, connected and not. Each build runs the same steps on an Xvfb of its own.
#   scripts/compare-pictures.sh BEFORE_BUILD AFTER_BUILD [OUT]
# The builds must hold painel-r2t6, painel-r2t6-init, painel-r2t6-sim and
# r2t6-layout (any checkout's build folder; neither is rebuilt). The pictures,
# and a picture of the differences for each pair that differs, go to OUT
# (default bench/out/pictures). Exit status 1 when any pair differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || {
  echo "uso: $0 BUILD_ANTES BUILD_DEPOIS [SAIDA]" >&2
  exit 2
}
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
out=${3:-$root/bench/out/pictures}
bash "$root/scripts/deps.sh" xvfb xauth xdotool imagemagick fonts-dejavu-core
rm -rf "$out" && mkdir -p "$out"

# states BUILD FOLDER: the control tab's pictures of one build.
states() (
  . "$root/scripts/lib/all.sh"
  bin=$1
  shots=$2
  session
  own_display 1280x900 || { echo "Xvfb não iniciou: $(cat "$work/xvfb.log")" >&2 && exit 1; }
  export XDG_DATA_HOME=$work/xdg XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
  mkdir -m 700 "$work/run"
  # Three modules: one in the upper band, one in the lower band, one shown only with ">10".
  start_sim 10001 10002 10003
  "$bin/tools/painel-r2t6-init" --add-module "Portaria:1:127.0.0.1:$(sim_port 0):10001" \
    --add-module "Garagem:7:127.0.0.1:$(sim_port 1):10002" \
    --add-module "Depósito:12:127.0.0.1:$(sim_port 2):10003" >/dev/null
  sim "inputs 0 1010"
  sim "inputs 1 0110"
  sim "inputs 2 0001"
  sim "relays 1 1001"
  "$bin/src/painel-r2t6" >/dev/null 2>&1 &
  pids+=("$!")
  panel=$!
  main=$(xdotool search --sync --onlyvisible --name '^Painel de Controle R2T6 - Servidor$' | awk 'NR == 1')
  sleep 1
  away() { xdotool mousemove 1279 899 && sleep 1; }
  picture() { # file
    geometry_of "$main"
    import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$shots/$1"
  }
  # A new data folder starts with ">10": every position in view.
  geometry_of "$main"
  panel_layout 6 "${WIDTH}x$HEIGHT" ComboBox2
  for p in 1 7 12; do
    read -r x y <<<"$(panel_cell_point "$p" 0)"
    click_at "$x" "$y"
    sleep 0.4
  done
  sleep 1.5
  away
  picture estados-conectados.png
  windows() { xdotool search --onlyvisible --pid "$panel" | wc -l; }
  for q in 0 1 2 3 4 5 6; do
    geometry_of "$main"
    panel_layout 6 "${WIDTH}x$HEIGHT" ComboBox2 2>/dev/null || true
    read -r bx by <<<"$(panel_widget_point ComboBox2)"
    shown=$(windows)
    click_at "$bx" "$by"
    until_ok 5 '[ "$(windows)" -gt "$shown" ]' || true
    keys=(Home)
    for ((k = 0; k < q; k++)); do keys+=(Down); done
    xdotool key "${keys[@]}" Return
    sleep 1
    away
    picture "quantidade-$q.png"
  done
  # ">10" again: a cell under the mouse, then a click on an output cell of a
  # position without a module, which stays selected (and says "Desconectado").
  geometry_of "$main"
  panel_layout 6 "${WIDTH}x$HEIGHT"
  read -r x y <<<"$(panel_cell_point 7 2)"
  pointer_to "$x" "$y"
  sleep 0.5
  picture estados-sob-o-mouse.png
  read -r x y <<<"$(panel_cell_point 3 6)"
  click_at "$x" "$y"
  away
  picture estados-selecionada.png
)

for side in before after; do
  build=$before
  [ "$side" = after ] && build=$after
  echo "== $side: $build"
  PREBUILT=1 BUILD_DIR=$build SHOTS_DIR=$out/$side bash "$root/scripts/screenshots.sh" >/dev/null
  states "$build" "$out/$side"
done

differ=0
for a in "$out"/before/*.png; do
  name=$(basename "$a")
  b=$out/after/$name
  if [ ! -f "$b" ]; then
    echo "$name: só antes" && differ=1 && continue
  fi
  # compare prints the number of differing pixels on stderr (exit 1 when some differ).
  n=$(compare -metric AE "$a" "$b" "$out/diff-$name" 2>&1 >/dev/null || true)
  if [ "$n" = 0 ]; then
    rm -f "$out/diff-$name"
    echo "$name: idênticas ($(identify -format '%wx%h' "$a"))"
  else
    area=$(convert "$a" "$b" -compose difference -composite -trim -format '%wx%h%O' info: 2>/dev/null || echo '?')
    echo "$name: $n pixels diferentes, na área $area (diff-$name)"
    differ=1
  fi
done
echo "figuras em $out"
exit "$differ"
