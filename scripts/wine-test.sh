#!/usr/bin/env bash
# The Windows side of the platform seams, checked on this Linux machine:
#  - no operating-system header and no platform #if outside the platform
#    implementation files;
#  - the Win32 socket, tone, file-stamp, panel-lock and stay-awake code built with
#    MinGW-w64 (-Wall -Wextra -Werror);
#  - the socket cases (tests/link/socketcheck.*) run under wine against the
#    module simulator on 127.0.0.1, the same table CTest runs natively;
#  - the tone, file-stamp, panel-lock and stay-awake cases (tests/platform/platformcheck.cpp)
#    under wine, the lock held by a process that is then killed, and the
#    provisioning tool's way of writing Portuguese, read through a pipe and in
#    a console;
#  - every source of the panel compiled (syntax only) by the Windows compiler
#    against this machine's Qt headers.
# The whole Windows program, built against a cross-built Qt, its installer
# and its run under wine are scripts/windows-e2e.sh's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" g++-mingw-w64-x86-64 wine wine64
started=$(date +%s)

echo "== Windows: cabeçalhos do sistema e #if de plataforma só nas implementações de plataforma"
found=$(grep -rnE '#include *<(sys/|unistd\.h|netinet/|arpa/|netdb\.h|poll\.h|fcntl\.h|alsa/|windows\.h|winsock2\.h|ws2tcpip\.h|mmsystem\.h)|#(if|ifdef|ifndef|elif).*(Q_OS_|_WIN32|__linux__|__unix__|__MINGW)' \
    "$root/src" "$root/tools" --include='*.cpp' --include='*.h' |
    grep -vE '/(src|tools)/[a-z]+/[a-z]+_(posix|alsa|win32)\.cpp:|/tools/sim/' || true)
if [ -n "$found" ]; then
  echo "$found" >&2
  exit 1
fi

echo "== Windows: MinGW-w64"
out=$root/build-win
mkdir -p "$out"
# The threads model of the Windows build (cmake/mingw-w64-x86_64.cmake): the tone has a thread.
cxx=(x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -Werror -I"$root/src")
"${cxx[@]}" -static "$root/tests/platform/platformcheck.cpp" "$root/src/link/tone.cpp" \
    "$root/src/link/tone_win32.cpp" "$root/src/panel/filestamp_win32.cpp" "$root/src/core/instancelock_win32.cpp" \
    "$root/src/link/awake.cpp" "$root/src/link/awake_win32.cpp" "$root/tools/init/console_win32.cpp" \
    -o "$out/r2t6-platformcheck.exe" -lwinmm
"${cxx[@]}" -static "$root/tests/link/socketcheck.cpp" "$root/src/link/tcpsocket.cpp" "$root/src/link/tcpsocket_win32.cpp" \
    -o "$out/r2t6-socketcheck.exe" -lws2_32

. "$root/scripts/windows-qt-cache.sh"
if win_qt_ready; then
  echo "== Windows: o programa inteiro é compilado por scripts/windows-e2e.sh (Qt para Windows presente)"
else
echo "== Windows: o programa inteiro, só a sintaxe, com os cabeçalhos Qt desta máquina"
# Not a Windows build of the program (Qt for Windows is not here), but every
# source of the panel and of the provisioning tool goes through the Windows
# compiler, so a POSIX call or header slipping into shared code shows here.
inc=$out/include
rm -rf "$inc" && mkdir -p "$inc"
cp /usr/include/sqlite3.h "$inc/"
for moc in $(grep -rhoE '#include "[a-z_]+\.moc"' "$root/src" "$root/tools/init" "$root/tools/launcher" | cut -d'"' -f2); do
  : >"$inc/$moc"  # what moc generates is not needed to check the rest
done
qt=$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt6*' -print -quit)")
find "$root/src" "$root/tools/init" "$root/tools/launcher" -name '*.cpp' ! -name '*_posix.cpp' ! -name '*_alsa.cpp' -print0 |
  xargs -0 -n1 -P2 x86_64-w64-mingw32-g++-posix -fsyntax-only -std=c++20 -Wall -Wextra -Wno-attributes -DR2T6_PANEL_PATH=\"painel-r2t6.exe\" \
    -I"$root/src" -I"$inc" -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets"
fi

sim=$root/build/tools/painel-r2t6-sim
if [ ! -x "$sim" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" -j2 --target painel-r2t6-sim
fi

echo "== Windows: soquete sob wine"
# A fresh prefix of its own, quiet, without the .NET and HTML engines wine
# would otherwise offer to install, and without sound drivers (there is no
# sound card here; the tone keeps its time silently). It is made by wineboot
# and checked before use: left to the first program's start, a prefix wineboot
# leaves incomplete lacks wine's own programs, and winepath then failed.
work=$out
# shellcheck source=lib/wine.sh
. "$root/scripts/lib/wine.sh"
rm -rf "$out/wineprefix"
wine_prefix "$out/wineprefix" || { echo "wineboot: $(cat "$work/wineboot.log")" >&2; exit 1; }
trap 'wineserver -k 2>/dev/null || true' EXIT
bash "$root/tests/link/socketcheck.sh" "$sim" wine "$out/r2t6-socketcheck.exe" --reset-reads-as-end

echo "== Windows: som, arquivos e trava do painel sob wine"
# The prefix's Z: drive is the machine's root.
wine "$out/r2t6-platformcheck.exe" "Z:${out//\//\\}"

# The panel's lock held by another process, which is then killed: the next
# start must find it free.
lock_says() { wine "$out/r2t6-platformcheck.exe" --try-lock 'C:\' 2>/dev/null | tr -d '\r'; }
lock_failed() {
  echo "FAIL   panel lock: $*" >&2
  exit 1
}
wine "$out/r2t6-platformcheck.exe" --hold-lock 'C:\' >"$out/lock-holder.out" 2>/dev/null &
holder=$!
for _ in $(seq 200); do
  grep -q . "$out/lock-holder.out" && break
  sleep 0.1
done
[ "$(tr -d '\r' <"$out/lock-holder.out")" = held ] || lock_failed "the holder did not take it: $(cat "$out/lock-holder.out")"
[ "$(lock_says)" = busy ] || lock_failed "taken by a second process"
kill -KILL "$holder"
wait "$holder" 2>/dev/null || true
[ "$(lock_says)" = held ] || lock_failed "still taken after its holder was killed"
echo "PASS   panel lock free once its holder is killed"

# Portuguese as the provisioning tool writes it: UTF-8 bytes into a pipe, as on
# Linux; in a console (wine gives a pseudo-terminal one, shown in the
# session's UTF-8) the same words, where bytes in a code page would not be.
console_failed() {
  echo "FAIL   console text: $*" >&2
  exit 1
}
want_out='Módulo cadastrado na posição 01 (padrão: lâmpadas)'
want_err='Módulo inválido: LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE'
wine "$out/r2t6-platformcheck.exe" --say >"$out/say.out" 2>"$out/say.err"
[ "$(tr -d '\r' <"$out/say.out")" = "$want_out" ] || console_failed "pipe: $(od -c "$out/say.out" | head -n3)"
[ "$(tr -d '\r' <"$out/say.err")" = "$want_err" ] || console_failed "pipe (erro): $(od -c "$out/say.err" | head -n3)"
LC_ALL=C.UTF-8 script -qfec "wine '$out/r2t6-platformcheck.exe' --say" /dev/null </dev/null >"$out/say.console" 2>&1 || true
grep -aqF "$want_out" "$out/say.console" && grep -aqF "$want_err" "$out/say.console" ||
  console_failed "console: $(od -c "$out/say.console" | head -n5)"
echo "PASS   console text in a pipe and in a console"

echo "== Windows: $(($(date +%s) - started)) s"
