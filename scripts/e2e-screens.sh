#!/usr/bin/env bash
# The panel on the screens operators have: one table of screen sizes, scalings
# (QT_SCALE_FACTOR) and stored window sizes, each row run on an Xvfb of its own
# with a task bar's strip reserved at the bottom (the root window's
# _NET_WORKAREA, what a window manager publishes for its panels), two modules
# simulated at positions 10 and 15. Per row: the whole window lies inside the
# available area, and so does the history window (F6), the quantity selector
# opens, output 4 of positions 15 and 10
# is reached (scrolling with the wheel where the window cannot show it) and a
# click on it switches the relay, with its record, the exit image ends the
# panel, and the size it keeps is the window's in logical pixels.
#   bash scripts/e2e-screens.sh [BUILD_DIR]    (default: build/)
#   R2T6_PICTURE_DIR=docs   also keeps what the 1920 x 1080, 150 % row shows
#   R2T6_SCREENS_ROWS=REGEX  only the rows that match
#   R2T6_SCREENS_LANES=N     rows run side by side in N lanes, each with its own
#                            simulator (default 2; 1: one after another)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
bin=$(cd "${1:-$root/build}" && pwd)
bash "$root/scripts/deps.sh" xvfb xdotool x11-apps x11-utils x11-xserver-utils sqlite3 imagemagick

session
checks

# Screen, scaling, stored size (Form_width x Form_heigth), what else is stored,
# and the size the window must then show (logical pixels; "-" when it is only
# to fit). Stored sizes no screen could show, and a start-up that fails, give
# the design size, centred, fitted to the screen.
rows=(
  "1366x768   1    975x760       -          -"
  "1920x1080  1    975x760       -          975x760"
  "1920x1080  1.25 975x760       -          975x760"
  "1920x1080  1.5  975x760       -          -"
  "1920x1080  1.75 975x760       -          -"
  "2560x1440  2    975x760       -          -"
  "1920x1080  1    0x0           -          1451x863"
  "1920x1080  1    -5x700        -          1451x863"
  "1920x1080  1    100000x100000 -          1451x863"
  "1280x800   1    975x760       quantity=x -"
)

lanes=${R2T6_SCREENS_LANES:-2}
if [ -z "${R2T6_SCREENS_LANE:-}" ] && ((lanes > 1)); then
  in_lanes "$lanes" R2T6_SCREENS_LANE bash "$0" "$bin" && status=0 || status=1
  echo "== telas, $lanes faixas: $( ((status)) && echo alguma falhou || echo tudo certo), $(elapsed) s"
  exit "$status"
fi
lane=${R2T6_SCREENS_LANE:-0}

start_sim 10010 10015
port10=$(sim_port 0) port15=$(sim_port 1)
bar_of() { awk -v s="$1" 'BEGIN { printf "%d", 40 * s + 0.5 }'; } # a task bar 40 px high at 100 %
physical() { awk -v v="$1" -v s="$2" 'BEGIN { printf "%d", v * s + 0.5 }'; }
events() { q "SELECT count(*) FROM BD_Eventos WHERE Descrição = '$1';"; }
box_of() { # PID: its message box, a dialog bearing the program's name
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Painel R2T6$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w" && return
  done
}
# settled: the main window's geometry, once two looks half a second apart agree.
settled() {
  local before
  geometry_of "$win"
  before="$X $Y $WIDTH $HEIGHT"
  sleep 0.5
  geometry_of "$win"
  [ "$before" = "$X $Y $WIDTH $HEIGHT" ]
}
inside() { # whole window inside the available area
  ((X >= 0 && Y >= 0 && X + WIDTH <= screen_w && Y + HEIGHT <= area_h))
}
in_view() { # x y: inside the part of the control page the probe says is shown
  (($1 > X + view_left && $1 < X + view_right && $2 > Y + view_top && $2 < Y + view_bottom))
}
click_cell() { # position row what
  local x y
  read -r x y <<<"$(panel_cell_point "$1" "$2")"
  if in_view "$x" "$y"; then click_at "$x" "$y"; else fail "$3 fora da vista ($x,$y)" && return 1; fi
}
end_panel() { # clicks the exit image, answering any box, until the panel has ended
  local x y
  read -r x y <<<"$(panel_widget_point Image1)"
  click_at "$x" "$y"
  until_ok 10 '[ -n "$(box_of $panel)" ] && xdotool windowfocus --sync "$(box_of $panel)" key Return; ! kill -0 $panel'
}

n=0
for row in "${rows[@]}"; do
  n=$((n + 1))
  [[ "$row" =~ ${R2T6_SCREENS_ROWS:-.} ]] || continue # a pattern chooses rows, when given
  (((n - 1) % lanes == lane)) || continue
  read -r screen scale stored damage want <<<"$row"
  step "tela $screen a $(physical 100 "$scale") %, tamanho gravado $stored${damage/#-/}"
  screen_w=${screen%x*} screen_h=${screen#*x}
  area_h=$((screen_h - $(bar_of "$scale")))
  own_display "$screen" || die "Xvfb não iniciou: $(cat "$work/xvfb.log")"
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $screen_w, $area_h"

  data=$work/$screen-$scale-$stored/QLM_RediruZedozeda_T6
  db=$data/Bd
  "$bin/tools/painel-r2t6-init" --dir "$data" --add-module "Dez:10:127.0.0.1:$port10:10010" \
    --add-module "Quinze:15:127.0.0.1:$port15:10015" >/dev/null
  sqlite3 "$db" "UPDATE Bd_Valores SET Qtde_modulos = 7, Form_width = ${stored%x*}, Form_heigth = ${stored#*x}
    WHERE rowid = (SELECT min(rowid) FROM Bd_Valores);"
  [ "$damage" = quantity=x ] &&
    sqlite3 "$db" "UPDATE Bd_Valores SET Qtde_modulos = 'x' WHERE rowid = (SELECT min(rowid) FROM Bd_Valores);"
  sim "relays 0 0000"
  sim "relays 1 0000"
  : >"$work/sim.out" # this row's frames only
  export QT_SCALE_FACTOR=$scale
  XDG_DATA_HOME=${data%/*} QT_QPA_PLATFORM=xcb "$bin/src/painel-r2t6" >"$work/panel.log" 2>&1 &
  panel=$!
  pids+=("$panel")
  if [ "$damage" = quantity=x ]; then
    # Start-up stops with its box, before the window shows; then the window is
    # whole, and the exit image ends the panel.
    if until_ok 20 '[ -n "$(box_of $panel)" ]'; then ok "a caixa de erro apareceu"; else fail "sem caixa de erro"; fi
    xdotool windowfocus --sync "$(box_of "$panel")" key Return
  fi
  until_ok 20 '[ -n "$(panel_window)" ]' || die "a janela principal não apareceu"
  win=$(panel_window)
  until_ok 10 settled || true
  if inside; then ok "janela ${WIDTH}x$HEIGHT em $X,$Y dentro de ${screen_w}x$area_h"; else
    fail "janela ${WIDTH}x$HEIGHT em $X,$Y fora da área ${screen_w}x$area_h"
  fi
  if [ "$want" != - ]; then
    shown="$(physical "${want%x*}" "$scale")x$(physical "${want#*x}" "$scale")"
    [ "${WIDTH}x$HEIGHT" = "$shown" ] && ok "tamanho $shown" || fail "tamanho ${WIDTH}x$HEIGHT (esperado $shown)"
  fi
  if [ "$damage" = - ]; then
    # F6's history window lies whole inside the area too; Sair closes it.
    xdotool windowfocus --sync "$win" key F6 2>/dev/null || true
    if until_ok 5 '[ -n "$(history_window)" ]'; then
      geometry_of "$(history_window)"
      HX=$X HY=$Y
      if inside; then ok "histórico ${WIDTH}x$HEIGHT em $X,$Y dentro da área"; else
        fail "histórico ${WIDTH}x$HEIGHT em $X,$Y fora da área ${screen_w}x$area_h"
      fi
      panel_layout 6 --history "${WIDTH}x$HEIGHT" ButtonSair || die "sem as medidas do histórico (r2t6-layout)"
      read -r x y <<<"$(history_point ButtonSair)"
      click_at "$x" "$y"
      until_ok 5 '[ -z "$(history_window)" ]' || fail "Sair não fechou o histórico"
    else
      fail "F6 não abriu o histórico"
    fi
    geometry_of "$win"
  fi
  panel_layout 6 "${WIDTH}x$HEIGHT" ComboBox2 Image1 || die "sem as medidas da janela (r2t6-layout)"

  if [ "$damage" = - ]; then
    # The quantity selector opens; ">10" (its last item) lays out fifteen positions.
    read -r x y <<<"$(panel_widget_point ComboBox2)"
    windows() { xdotool search --onlyvisible --pid "$panel" | wc -l; }
    before=$(windows)
    click_at "$x" "$y"
    if until_ok 5 '[ "$(windows)" -gt "$before" ]'; then ok "o seletor de quantidade abriu"; else
      fail "o seletor de quantidade não abriu"
    fi
    xdotool key End Return
    sleep 0.3
    until_ok 10 settled || true
    inside && ok "\">10\": janela ${WIDTH}x$HEIGHT em $X,$Y" ||
      fail "\">10\": janela ${WIDTH}x$HEIGHT em $X,$Y fora da área ${screen_w}x$area_h"

    # Position 10 (lower box) connects as the page first shows.
    panel_layout 6 "${WIDTH}x$HEIGHT" ComboBox2 Image1 || die "sem as medidas da janela (r2t6-layout)"
    wheel_x=$((X + (view_left + view_right) / 2)) wheel_y=$((Y + (view_top + view_bottom) / 2))
    bar_x=$((X + hbar_x)) bar_y=$((Y + hbar_y))
    click_cell 10 0 "conexão da posição 10" &&
      until_ok 5 '[ "$(events "Conectado a Dez")" = 1 ]' || fail "a posição 10 não conectou"
    # Position 15 sits past the fifth column of the upper box: clicks on its
    # own scroll bar, right of the handle, page it to the end.
    ((hbar_x > 0)) && pointer_to "$bar_x" "$bar_y" && xdotool click --repeat 3 --delay 300 1
    panel_layout 6 "${WIDTH}x$HEIGHT" --scroll columns Image1 || die "sem as medidas da janela (r2t6-layout)"
    click_cell 15 0 "conexão da posição 15" &&
      until_ok 5 '[ "$(events "Conectado a Quinze")" = 1 ]' || fail "a posição 15 não conectou"
    # Then the page to its end, where the window cannot show it all.
    pointer_to "$wheel_x" "$wheel_y" && xdotool click --repeat 15 --delay 80 5
    panel_layout 6 "${WIDTH}x$HEIGHT" --scroll end Image1 || die "sem as medidas da janela (r2t6-layout)"
    for p in 15 10; do
      name=$([ "$p" = 10 ] && echo Dez || echo Quinze)
      if click_cell "$p" 8 "saída 4 da posição $p" && until_ok 5 '[ "$(events "$name: S4 ligada")" = 1 ]'; then
        ok "saída 4 da posição $p ligada e registrada"
      else
        fail "saída 4 da posição $p: sem registro"
      fi
    done
    sleep 0.5
    # The set-outputs command reached each module (index 0 at 10, 1 at 15).
    commands=$(hex '<MTCPQLM010')
    grep -q "^rx 0 $commands" "$work/sim.out" && grep -q "^rx 1 $commands" "$work/sim.out" &&
      ok "os dois módulos receberam o comando de saídas" || fail "o comando de saídas não chegou aos dois módulos"
    if [ "$screen $scale" = "1920x1080 1.5" ] && [ -n "${R2T6_PICTURE_DIR:-}" ]; then
      xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 10))
      sleep 0.5
      import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$R2T6_PICTURE_DIR/painel-1920x1080-150.png"
      ok "imagem: $R2T6_PICTURE_DIR/painel-1920x1080-150.png"
    fi
  fi

  if end_panel; then ok "a imagem de saída encerrou o painel"; else
    fail "o painel não terminou depois da imagem de saída"
    kill "$panel" 2>/dev/null || true
  fi
  wait "$panel" 2>/dev/null || true
  if [ "$damage" = - ]; then
    # The size kept for the next start is the window's, in logical pixels.
    kept=$(q "SELECT Form_width || ' ' || Form_heigth FROM Bd_Valores ORDER BY rowid LIMIT 1")
    read -r kw kh <<<"$kept"
    near() { (($1 - $2 <= 1 && $2 - $1 <= 1)); } # logical pixels times a fractional scale round
    if near "$(physical "$kw" "$scale")" "$WIDTH" && near "$(physical "$kh" "$scale")" "$HEIGHT"; then
      ok "tamanho gravado ${kw}x$kh"
    else
      fail "tamanho gravado ${kw}x$kh para a janela de ${WIDTH}x$HEIGHT"
    fi
  fi
  unset QT_SCALE_FACTOR
  kill "$display_pid" 2>/dev/null || true
done

echo "== telas: $failures falha(s), $(elapsed) s"
[ "$failures" = 0 ]
