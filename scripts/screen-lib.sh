# shellcheck shell=bash
# Shared by the scripts that drive the panel from outside (sourced): a scratch
# session with its own X server, waiting for a condition, and reading the
# screen's pixels from an xwd dump of the root window or a window.

# session: a scratch folder ($work) and a list of processes ($pids), all gone
# on exit, with wine's server and a read-only drive flag of a prefix made in
# the folder. Descriptor 4 (a simulator's input, where a script opens one) is
# closed too, so the simulator ends.
session() {
  work=$(mktemp -d)
  pids=()
  trap session_end EXIT
}
session_end() {
  local pid
  if [[ "${WINEPREFIX:-}" == "$work"/* ]]; then  # a prefix of the session's, never the caller's
    chattr -i "$WINEPREFIX/drive_c" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  exec 4>&- 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}

# own_display WIDTHxHEIGHT: an Xvfb of the session's own, on a display it picks
# and tells through fd 3; DISPLAY points at it.
own_display() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=("$!")
  until_ok 10 '[ -s "$work/display" ]' || return 1
  DISPLAY=:$(head -n1 "$work/display")
  export DISPLAY
}

# windows_installer: the installer scripts/windows-build.sh made, by its version.
windows_installer() {
  # shellcheck disable=SC2154 # $root is the sourcing script's
  echo "$root/build-win/painel-r2t6-$(awk -F'"' '/^!define VERSION/ { print $2 }' "$root/build-win/cmake/installer.nsi")-setup.exe"
}

# until_ok SECONDS 'CONDITION': evaluates CONDITION every 50 ms until it holds or the time is up.
until_ok() {
  local deadline=$(($(date +%s%N) + $1 * 1000000000))
  until eval "$2" >/dev/null 2>&1; do
    (($(date +%s%N) < deadline)) || return 1
    sleep 0.05
  done
}

# shot [WINDOW]: dumps the root window (or WINDOW) into $work/shot.xwd. After
# its header and colour map come rows of bytes_per_line bytes, bits_per_pixel
# / 8 bytes a pixel, blue first when the byte order is 0 (LSB first).
shot() {
  if [ -n "${1:-}" ]; then xwd -id "$1" -silent -out "$work/shot.xwd"; else xwd -root -silent -out "$work/shot.xwd"; fi
  local f
  read -r -d '' -a f < <(od -An -tu4 --endian=big -N 80 "$work/shot.xwd") || true
  xwd_order=${f[7]} xwd_bytes=$((f[11] / 8)) xwd_line=${f[12]} xwd_data=$((f[0] + f[19] * 12))
}
pixel() { # x y -> rrggbb, from the last shot
  od -An -tx1 -j $((xwd_data + $2 * xwd_line + $1 * xwd_bytes)) -N "$xwd_bytes" "$work/shot.xwd" |
    awk -v o="$xwd_order" '{ if (o == 0) print $3 $2 $1; else print $(NF - 2) $(NF - 1) $NF }'
}
hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }

# brazilian_locale: makes pt_BR.UTF-8 where the machine lacks it. Wine takes
# from LANG both its Windows locale and the character set it reads command
# lines and file names in; with a locale the machine lacks it falls back to
# ASCII, and "Depósito" on a command line reached the program as "DepC3sito".
brazilian_locale() {
  locale -a 2>/dev/null | grep -qix 'pt_BR.utf-\?8' || localedef -i pt_BR -f UTF-8 pt_BR.UTF-8
}

# The panel's main window on the session's display, and where its cells are.
panel_window() { xdotool search --onlyvisible --name '^Painel de Controle R2T6 - Servidor$' | awk 'NR == 1'; }
geometry_of() { # WINDOW: sets X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1")"
}
# Inside the window: header band 58 high, the tab bar under it, the tab page
# frame, then the upper list box 8 below the page's top. Cells are 184 x 31,
# their columns 194 apart; aim at the middle of a cell.
panel_cell_point() { # position(1..5) row(0..8) -> "x y" on the screen, from the last geometry_of
  echo "$((X + 2 + ($1 - 1) * 194 + 92)) $((Y + 58 + 48 + 8 + $2 * 31 + 15))"
}
click_at() { xdotool mousemove --sync "$1" "$2" click 1; }

# checks: a run of checks in the session ($start, $failures, a runtime folder)
# with step, ok, fail (counted) and die (ends the run, with the panel's output
# from $work/panel.log).
checks() {
  start=$(date +%s.%N)
  export XDG_RUNTIME_DIR=$work/run
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  failures=0
}
step() { echo "-- $*"; }
ok() { echo "   ok: $*"; }
fail() {
  echo "   FALHOU: $*" >&2
  failures=$((failures + 1))
}
die() {
  echo "   FALHOU: $*" >&2
  echo "   (saída do painel:)" >&2
  sed 's/^/   | /' "$work/panel.log" >&2 2>/dev/null || true
  exit 1
}

# one_module: the simulator with one module (serial 10001) on a free port
# ($port), its commands through a pipe on descriptor 4 (sim "inputs 0 1010"),
# and a data folder ($data, $db) with that module at position 1, "Portaria".
# Needs $bin, the build folder.
# shellcheck disable=SC2154 # $bin is the sourcing script's
one_module() {
  mkfifo "$work/sim.in"
  "$bin/tools/painel-r2t6-sim" --module 0:10001 <"$work/sim.in" >"$work/sim.out" 2>&1 &
  pids+=("$!")
  exec 4>"$work/sim.in"
  until_ok 10 'grep -q ^ready "$work/sim.out"' || die "simulador não iniciou: $(cat "$work/sim.out")"
  port=$(awk '$1 == "listening" && $2 == 0 { print $3 }' "$work/sim.out")
  data=$work/QLM_RediruZedozeda_T6
  "$bin/tools/painel-r2t6-init" --dir "$data" --add-module "Portaria:1:127.0.0.1:$port:10001" >/dev/null
  db=$data/Bd
}
sim() { echo "$*" >&4; }
q() { sqlite3 -readonly "$db" "$1"; }
