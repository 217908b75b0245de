#!/usr/bin/env bash
# Builds the Windows programs (painel-r2t6.exe, painel-r2t6-launcher.exe,
# painel-r2t6-init.exe) with MinGW-w64 against the Qt and SQLite that
# scripts/windows-qt.sh cross-built, in release mode, and packs them into the
# installer build-win/painel-r2t6-<version>-setup.exe (NSIS). The bare poller
# r2t6-floor.exe (bench/floor.cpp), which scripts/wine-bench.sh measures beside
# the panel, is built too, in build-win/cmake/bench/, and stays out of the installer.
#   R2T6_WIN_QT   the cache folder of windows-qt.sh (same default)
#   R2T6_SIGN_PFX (with R2T6_SIGN_PASS, R2T6_SIGN_TIMESTAMP)  when set, the
#                 programs, the installer and its uninstaller are signed with
#                 that certificate (scripts/windows-sign.sh)
# Exits 3, with one line, when that cache is not there or was made with other options.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows-qt-cache.sh"
qt=$win_qt
if ! win_qt_ready; then
  echo "Não dá para compilar para Windows: $(win_qt_why_not)"
  exit 3
fi
bash "$root/scripts/deps.sh" g++-mingw-w64-x86-64-posix nsis ninja-build
sign=()
if [ -n "${R2T6_SIGN_PFX:-}" ]; then
  bash "$root/scripts/deps.sh" osslsigncode
  sign=(-DSIGN="bash \"$root/scripts/windows-sign.sh\"")
fi
out=$root/build-win
mkdir -p "$out"

# The icon is drawn by the panel's own logo routine, run on this machine.
host=$root/build
if [ ! -x "$host/tools/painel-r2t6-icon" ]; then
  cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$host" -j"$(nproc)" --target painel-r2t6-icon
fi
"$host/tools/painel-r2t6-icon" --ico "$out/painel-r2t6.ico.new" 16 24 32 48 64 128 256
# Replaced only when it changed, so an unchanged icon relinks nothing.
if cmp -s "$out/painel-r2t6.ico.new" "$out/painel-r2t6.ico"; then rm "$out/painel-r2t6.ico.new"; else mv "$out/painel-r2t6.ico.new" "$out/painel-r2t6.ico"; fi

cmake -G Ninja -S "$root" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$qt/mingw-w64-x86_64.cmake" \
  -DSQLite3_INCLUDE_DIR="$qt/include" -DSQLite3_LIBRARY="$qt/lib/libsqlite3.a" \
  -DR2T6_WINDOWS_ICON="$out/painel-r2t6.ico" -DCMAKE_INSTALL_BINDIR=. >/dev/null
cmake --build "$out/cmake" -j"$(nproc)"
rm -rf "$out/stage"
cmake --install "$out/cmake" --prefix "$out/stage" --strip >/dev/null
if ((${#sign[@]})); then
  for exe in "$out/stage"/*.exe; do bash "$root/scripts/windows-sign.sh" "$exe"; done
fi
version=$(awk -F'"' '/^!define VERSION/ { print $2 }' "$out/cmake/installer.nsi")
setup=$out/painel-r2t6-$version-setup.exe
makensis -V2 -DSTAGE="$out/stage" -DOUTFILE="$setup" "${sign[@]}" "$out/cmake/installer.nsi"
echo "$setup ($(du -h "$setup" | cut -f1))"
