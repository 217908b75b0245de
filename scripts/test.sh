#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal suite, the
# built panel driven from outside on a real X server, the Windows side of the
# platform seams (MinGW-w64 and wine), the same suite built with address and
# undefined-behaviour sanitizers, the Debian package built and checked, a
# bounded fuzz run of the module-reply reading, then the Windows program: built
# against the cross-built Qt (when scripts/windows-qt.sh has made its cache),
# installed by its installer under wine and driven there as on Linux. Any
# failing step fails the script.
#   R2T6_FUZZ_SECONDS=N   length of the fuzz run (default 60)
#   R2T6_QUICK=1          the normal suite only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Everything the stages below need, in one install (each stage also asks for
# its own, so it can run alone).
stages=(xvfb xdotool x11-apps sqlite3 g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine wine64 nsis xclip
        ninja-build dpkg-dev file lintian desktop-file-utils groff-base clang-14 libclang-rt-14-dev)
if [ "${R2T6_QUICK:-0}" = 1 ]; then stages=(); fi
# The normal suite checks the scripts and the formatting as well.
bash "$root/scripts/deps.sh" shellcheck clang-format "${stages[@]}"

echo "== testes"
bash "$root/scripts/build.sh" "$root/build"
(cd "$root/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)
[ "${R2T6_QUICK:-0}" = 1 ] && exit 0

echo "== ponta a ponta (Xvfb)"
bash "$root/scripts/e2e.sh" "$root/build"
bash "$root/scripts/e2e-ending.sh" "$root/build"
bash "$root/scripts/e2e-screens.sh" "$root/build"
bash "$root/scripts/e2e-records.sh" "$root/build"
bash "$root/scripts/e2e-damage.sh" "$root/build"

echo "== Windows (MinGW-w64, wine)"
bash "$root/scripts/wine-test.sh"

echo "== testes com sanitizers (address, undefined)"
bash "$root/scripts/build.sh" "$root/build-asan" -DR2T6_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
(cd "$root/build-asan" &&
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j2)
# The endings again on the sanitizer build: a report ends the panel with a
# status other than 0, which the table counts as a failure. Only the parts where
# windows and objects go away while something may still use them: the endings
# under a box, a dialog or a right-click menu, the start-up box, the exit image
# then a click, the exit with the file held (boxes within the closing), the
# stuck sound device (the tone thread), and the lost X server with the file
# held (the exit handler stores while the program's statics go). The signals,
# the kill and the plain lost X server end a panel with nothing open over it,
# where no window or box goes away under a caller: they run once, in the
# release table.
R2T6_ENDING_PARTS="boxes menus exit_click startup_box locked sound xserver_held" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    bash "$root/scripts/e2e-ending.sh" "$root/build-asan"

bash "$root/scripts/package-test.sh"

echo "== fuzzing"
bash "$root/scripts/fuzz.sh" "${R2T6_FUZZ_SECONDS:-60}"

echo "== Windows: instalador e painel instalado sob wine"
bash "$root/scripts/windows-e2e.sh" "$root/build"
