# shellcheck shell=bash
# shellcheck disable=SC2154 # $work is the session's (session.sh)
# Windows programs under wine: the installer the Windows build made, a
# Brazilian locale, and a prefix of the session's own.

# windows_installer: the installer scripts/windows-build.sh made, by its version.
windows_installer() {
  # shellcheck disable=SC2154 # $root is the sourcing script's
  echo "$root/build-win/painel-r2t6-$(awk -F'"' '/^!define VERSION/ { print $2 }' "$root/build-win/cmake/installer.nsi")-setup.exe"
}

# brazilian_locale: makes pt_BR.UTF-8 where the machine lacks it. Wine takes
# from LANG both its Windows locale and the character set it reads command
# lines and file names in; with a locale the machine lacks it falls back to
# ASCII, and "Depósito" on a command line reached the program as "DepC3sito".
brazilian_locale() {
  locale -a 2>/dev/null | grep -qix 'pt_BR.utf-\?8' || localedef -i pt_BR -f UTF-8 pt_BR.UTF-8
}

# wine_prefix FOLDER: a fresh 64-bit prefix there, quiet, with no sound or web
# components, made again when wineboot leaves it incomplete (it sometimes does
# on a loaded machine); $drive is its C: drive.
wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEARCH=win64 \
    WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,winepulse.drv,wineoss.drv="
  local attempt
  for attempt in 1 2 3; do
    if wineboot -i >"$work/wineboot.log" 2>&1 && wineserver -w &&
      [ -e "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
      drive=$WINEPREFIX/drive_c
      return 0
    fi
    wineserver -k 2>/dev/null || true
    echo "   (prefixo incompleto, tentativa $attempt: $(tail -n1 "$work/wineboot.log"))" >&2
    rm -rf "$WINEPREFIX"
  done
  return 1
}
