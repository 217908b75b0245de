# Shared by the scripts that drive the panel from outside (sourced): waiting for a condition and
# reading the screen's pixels from an xwd dump of the root window or a window.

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
  f=($(od -An -tu4 --endian=big -N 80 "$work/shot.xwd"))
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
