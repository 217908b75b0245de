#!/usr/bin/env bash
# Builds the Debian package in release mode: build-pkg/painel-r2t6_<version>_<arch>.deb
# (or into the folder given as $1). Installs what building it needs; builds only
# the programs and files the package holds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-pkg}
bash "$root/scripts/deps.sh" dpkg-dev file
# Debian's hardening flags (fortified functions, full RELRO, bind-now), as its own packages get them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(cd "$root" && dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target painel-r2t6 painel-r2t6-init painel-r2t6-sim painel-r2t6-launcher \
    r2t6_package_files
rm -f "$dir"/painel-r2t6_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/painel-r2t6_*.deb
