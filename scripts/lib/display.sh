# shellcheck shell=bash
# shellcheck disable=SC2154 # $work is the session's (session.sh)
# An X server of the session's own, and reading its pixels from xwd dumps.

# own_display WIDTHxHEIGHT [XVFB_OPTION...]: starts an Xvfb on a display it
# picks itself (told through a descriptor, so two runs never race for a
# number) and points DISPLAY at it; $display_pid is the server. May be called
# again for a second server. Its output goes to $work/xvfb.log. It never resets
# (-noreset): a program started just as the last one left would find no
# server to talk to, and what a script sets on the root window stays.
own_display() {
  local said size=$1
  shift
  said=$(mktemp -p "$work" display.XXXX)
  Xvfb -displayfd 3 "$@" -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$said" >>"$work/xvfb.log" 2>&1 &
  display_pid=$!
  pids+=("$display_pid")
  until_ok 10 '[ -s "$said" ]' || return 1
  DISPLAY=:$(head -n1 "$said")
  export DISPLAY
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
pixels_from() { # x y n -> "r g b" (decimal) of n pixels along the row, one a line, from the last shot
  od -An -tu1 -v -j $((xwd_data + $2 * xwd_line + $1 * xwd_bytes)) -N $(($3 * xwd_bytes)) "$work/shot.xwd" |
    tr -s ' ' '\n' | awk 'NF' | awk -v n="$xwd_bytes" -v o="$xwd_order" '
      { b[(NR - 1) % n] = $1 }
      NR % n == 0 { if (o == 0) print b[2], b[1], b[0]; else print b[n - 3], b[n - 2], b[n - 1] }'
}
