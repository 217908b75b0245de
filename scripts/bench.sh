#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs every figure beside its reference,
# prints the table and writes it to bench/out/results.csv.
#   --seconds N  length of each polling run (default 60; 6 runs)
#   --long       also memory over time: one more polling run of 10 minutes
# BUILD_DIR chooses the build folder (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-$root/build}
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target painel-r2t6-bench painel-r2t6-sim
# The data folders go on the same disk as the checkout: a /tmp in memory would
# make every sync of the database free and the storage figures meaningless.
export TMPDIR=$root/bench/out/tmp
mkdir -p "$TMPDIR"
export QT_QPA_PLATFORM=offscreen R2T6_SIM=$dir/tools/painel-r2t6-sim
"$dir/bench/painel-r2t6-bench" run --out "$root/bench/out" "$@"
