#!/usr/bin/env bash
# Qt 6.4.2 (Core, Gui, Widgets, the Windows platform plugin) and SQLite for
# 64-bit Windows, cross-built with MinGW-w64 from Debian 12's own source
# packages, into a cache folder outside the checkout. Run once per machine, as
# root (it adds a deb-src entry and installs the build's packages). Resumable:
# an interrupted run picks up where it stopped; a complete cache is left alone.
#   R2T6_WIN_QT   the cache folder (see scripts/windows-qt-cache.sh)
# Static Qt: the panel becomes one executable with nothing to deploy beside it,
# so the installer cannot miss a DLL or plugin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows-qt-cache.sh"
prefix=$win_qt
work=$prefix.work
stamp=$prefix/.complete
if win_qt_ready; then
  echo "Qt para Windows já está em $prefix"
  exit 0
fi
if [ -e "$stamp" ]; then
  echo "Qt para Windows em $prefix foi feito com outras opções: feito de novo"
  rm -rf "$prefix" "$work"
fi
started=$(date +%s)
bash "$root/scripts/deps.sh" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix qt6-base-dev-tools \
    ninja-build ccache perl tcl dpkg-dev xz-utils
mkdir -p "$prefix" "$work"

# Debian's sources, from the very entries this machine installs from: each
# "deb" entry is copied as "deb-src", with its own address, suites,
# components and options (Signed-By and the rest), nothing guessed.
src_name=/etc/apt/sources.list.d/painel-r2t6-src
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
  [ "$(id -u)" -eq 0 ] || { echo "Rode como root: é preciso uma entrada deb-src" >&2; exit 1; }
  rm -f "$src_name.sources" "$src_name.list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$src_name.sources" ] || continue
    # deb822 stanzas, blank-line separated: those of type deb, not disabled.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         {
           deb = 0; off = 0; n = split($0, l, "\n"); out = ""
           for (i = 1; i <= n; i++) {
             if (l[i] ~ /^Types:/) { if (l[i] ~ /[ \t]deb([ \t]|$)/) deb = 1; l[i] = "Types: deb-src" }
             if (l[i] ~ /^Enabled: *[Nn]o/) off = 1
             if (l[i] !~ /^#/) out = out l[i] "\n"
           }
           if (deb && !off) printf "%s\n", out
         }' "$f" >>"$src_name.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] && [ "$f" != "$src_name.list" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f" >>"$src_name.list"
  done
  for f in "$src_name.sources" "$src_name.list"; do [ -s "$f" ] || rm -f "$f"; done
  if [ ! -e "$src_name.sources" ] && [ ! -e "$src_name.list" ]; then
    echo "Nenhuma entrada deb nas fontes de pacotes desta máquina (/etc/apt/sources.list, /etc/apt/sources.list.d/):" \
      "configure a do arquivo Debian de onde ela instala, ou uma deb-src com o qt6-base 6.4.2" >&2
    exit 1
  fi
  apt-get update -qq
  if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    echo "As fontes desta máquina não têm o código do qt6-base (veja $src_name.*)" >&2
    exit 1
  fi
fi

cd "$work"
if [ ! -d qtbase-everywhere-src-6.4.2 ]; then
  ls qt6-base_6.4.2*.dsc >/dev/null 2>&1 || apt-get source --download-only qt6-base=6.4.2+dfsg-10 2>/dev/null ||
      apt-get source --download-only qt6-base
  rm -rf qtbase.tmp && mkdir qtbase.tmp
  tar -xJf qt6-base_6.4.2+dfsg.orig.tar.xz -C qtbase.tmp
  mv qtbase.tmp/qtbase-everywhere-src-6.4.2 . && rmdir qtbase.tmp
fi
if [ ! -d sqlite3-3.40.1 ]; then
  ls sqlite3_3.40.1*.dsc >/dev/null 2>&1 || apt-get source --download-only sqlite3
  rm -rf sqlite.tmp && mkdir sqlite.tmp
  tar -xJf sqlite3_3.40.1.orig.tar.xz -C sqlite.tmp
  mv sqlite.tmp/sqlite3-3.40.1 . && rmdir sqlite.tmp
fi

# The toolchain file goes with the cache: Qt's generated toolchain chains to it
# by path, and the checkout may move.
cp "$root/cmake/mingw-w64-x86_64.cmake" "$prefix/mingw-w64-x86_64.cmake"

echo "== SQLite 3.40.1 (MinGW-w64, estática)"
if [ ! -e "$prefix/lib/libsqlite3.a" ]; then
  mkdir -p sqlite-build && cd sqlite-build
  [ -e sqlite3.c ] || { ../sqlite3-3.40.1/configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null; }
  x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5=0 -c sqlite3.c -o sqlite3.o
  rm -f libsqlite3.a && x86_64-w64-mingw32-ar rcs libsqlite3.a sqlite3.o
  mkdir -p "$prefix/lib" "$prefix/include"
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
  cp libsqlite3.a "$prefix/lib/"
  cd "$work"
fi

echo "== Qt 6.4.2 (MinGW-w64, estática: Core, Gui, Widgets)"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
host_cmake=$(dirname "$(dirname "$(find /usr/lib -path '*/cmake/Qt6/Qt6Config.cmake' -print -quit)")")
# An interrupted build resumes only with the options it was configured with.
if [ "$(cat qt-build/options 2>/dev/null)" != "$(win_qt_stamp_text)" ]; then rm -rf qt-build; fi
if [ ! -e qt-build/build.ninja ]; then
  cmake -G Ninja -S qtbase-everywhere-src-6.4.2 -B qt-build \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" -DQT_USE_CCACHE=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    "${win_qt_features[@]}"
  win_qt_stamp_text >qt-build/options
fi
cmake --build qt-build -j"$(nproc)"
cmake --install qt-build >/dev/null
win_qt_stamp_text >"$stamp"
# The sources and the build tree (about 3 GB) served only to make the cache.
rm -rf "$work"
echo "== Qt para Windows pronto em $prefix ($(($(date +%s) - started)) s, $(du -sh "$prefix" | cut -f1))"
