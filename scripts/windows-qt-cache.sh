# shellcheck shell=bash
# Shared by the Windows scripts (sourced): where scripts/windows-qt.sh keeps Qt
# and SQLite for Windows, and the options it builds Qt with. The cache's stamp
# holds those options; a cache made with other ones is not used but made again,
# so a changed option cannot leave an old, perhaps broken, Qt in service.
#   R2T6_WIN_QT   the cache folder (default
#                 ${XDG_CACHE_HOME:-~/.cache}/painel-r2t6/qt-6.4.2-mingw)
win_qt=${R2T6_WIN_QT:-${XDG_CACHE_HOME:-$HOME/.cache}/painel-r2t6/qt-6.4.2-mingw}
# Only what the panel uses. Debian's +dfsg source has no wintab (tabletevent);
# without OpenGL, dynamicgl must go too; the DirectWrite font database is built
# only with Direct2D, so DirectWrite 3 goes with it (the Windows plug-in's
# default GDI font database is what the panel uses either way).
win_qt_features=(
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_testlib=OFF -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_sql_sqlite=OFF
)
win_qt_stamp_text() { printf '%s\n' "qtbase 6.4.2, sqlite 3.40.1, static" "${win_qt_features[@]}"; }
win_qt_ready() { [ -e "$win_qt/.complete" ] && [ "$(cat "$win_qt/.complete")" = "$(win_qt_stamp_text)" ]; }
# Why the cache cannot be used, in one phrase.
win_qt_why_not() {
  if [ -e "$win_qt/.complete" ]; then
    echo "o Qt para Windows em $win_qt foi feito com outras opções (refaça-o com: bash scripts/windows-qt.sh)"
  else
    echo "falta o Qt para Windows em $win_qt (crie-o uma vez com: bash scripts/windows-qt.sh, uns 20 min)"
  fi
}
