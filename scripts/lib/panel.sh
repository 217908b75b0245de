# shellcheck shell=bash
# The panel's main window on the session's display, where its cells and
# widgets are, and clicking them. Where things are is measured on the real
# window by the build's r2t6-layout (tools/layout), never written here, so a
# changed cell size or style moves the clicks with it. $layout_probe, when
# set, is the command that runs it (the Windows one under wine); otherwise the
# Linux one in $bin runs offscreen.

# What panel_layout measures; nothing until it has run.
cell_x=() cell_y=() row_step=0 lamp_dx=0 tab_y=0 header_y=0
report_row_y=() report_event_x=0 report_event_w=0
view_left=0 view_top=0 view_right=0 view_bottom=0 hbar_x=0 hbar_y=0
declare -A widget_x=() widget_y=() history_x=() history_y=() history_left=()

panel_window() { xdotool search --onlyvisible --name '^Painel de Controle R2T6 - Servidor$' | awk 'NR == 1'; }
geometry_of() { # WINDOW: sets X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1")"
}

# panel_layout QUANTITY [WIDTHxHEIGHT] [--scroll columns|end] [--config] [--history WxH] [OBJECT...]:
# where things are with the quantity selector's item QUANTITY (0 "01" .. 6
# ">10") at that size: cell_x/cell_y (by position), row_step, lamp_dx, tab_y,
# header_y, the control page's part in view (view_*), the upper box's scroll
# bar (hbar_*), and widget_x/widget_y by object name (history_* for the
# history window's widgets, at that window's size; see the probe). With
# QT_SCALE_FACTOR set, in the screen's pixels as the panel's window has them.
layout_probe=()
panel_layout() {
  local q=$1 size='' said
  shift
  if [[ "${1:-}" == *x* ]]; then size=$1 && shift; fi
  if ((${#layout_probe[@]})); then
    said=$("${layout_probe[@]}" --quantity "$q" ${size:+--size "$size"} "$@" 2>/dev/null | tr -d '\r') || return 1
  else
    # shellcheck disable=SC2154 # $bin is the sourcing script's
    said=$(QT_QPA_PLATFORM=offscreen "$bin/tools/r2t6-layout" --quantity "$q" ${size:+--size "$size"} "$@" 2>/dev/null) ||
      return 1
  fi
  eval "$said"
}
# Points on the screen, from the last geometry_of and panel_layout.
panel_cell_point() { # position row(0 connection, 1..4 inputs, 5..8 outputs) -> "x y", the middle of the cell
  echo "$((X + cell_x[$1])) $((Y + cell_y[$1] + $2 * row_step))"
}
panel_lamp_point() { # position row -> "x y", the middle of the cell's lamp
  echo "$((X + cell_x[$1] + lamp_dx)) $((Y + cell_y[$1] + $2 * row_step))"
}
panel_widget_point() { # object name -> "x y"
  echo "$((X + widget_x[$1])) $((Y + widget_y[$1]))"
}
# The history window (F6), and points in it from its place (HX HY) and panel_layout --history.
history_window() { xdotool search --onlyvisible --name '^Hist.*rico de eventos$' | awk 'NR == 1'; }
history_point() { # object name -> "x y", its middle
  echo "$((HX + history_x[$1])) $((HY + history_y[$1]))"
}
history_day_point() { # a date field's object name -> "x y", on its day, the first part
  echo "$((HX + history_left[$1] + 8)) $((HY + history_y[$1]))"
}
# The two tabs share the tab bar's width: "CONTROLAR" left, "CONFIGURAR" right.
panel_tab_point() { # 0 or 1 -> "x y"
  echo "$((X + WIDTH * (1 + 2 * $1) / 4)) $((Y + tab_y))"
}
# pointer_to X Y: the pointer there. xdotool's --sync waits for the pointer to
# move, and when it is there already (the same cell clicked again, in the next
# run's window) it waits 15 s before it gives up: moved only when elsewhere.
pointer_to() {
  local X Y SCREEN WINDOW # not the window's X and Y (geometry_of)
  eval "$(xdotool getmouselocation --shell)"
  [ "$X $Y" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
}
click_at() { pointer_to "$1" "$2" && xdotool click 1; }
