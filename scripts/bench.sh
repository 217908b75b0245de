#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs every figure beside its reference,
# prints the table and writes it to bench/out/results.csv.
#   --seconds N  length of each polling run (default 60; 6 runs)
#   --long       also memory over time: one more polling run of 10 minutes
#   --display    only the fifteen-column rows, on Xvfb and offscreen, and their two
#                floors: the bare poller and the durable one, which records every
#                input change as the panel must. Each panel run goes side by side
#                with both floors, their windows started together, so that the
#                ratios compare the same moment of the machine (--apart: one
#                after the other, as before). With --seconds N each of the two
#                windows lasts N s, at most 30 (about 3 min with 30 s); much
#                shorter windows give noisy figures
#   --paints     the fifteen-column runs also list their paint events by widget
# BUILD_DIR chooses the build folder (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/all.sh"
dir=${BUILD_DIR:-$root/build}
bash "$root/scripts/deps.sh" xvfb
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target painel-r2t6-bench painel-r2t6-sim
# The data folders go on the same disk as the checkout: a /tmp in memory would
# make every sync of the database free and the storage figures meaningless.
export TMPDIR=$root/bench/out/tmp XDG_RUNTIME_DIR=$root/bench/out/tmp/runtime
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen R2T6_SIM=$dir/tools/painel-r2t6-sim
# An X server of its own for the real-display rows: a virtual screen wider
# than the 2000 x 870 window; its own CPU time is not the panel's.
session
own_display 2560x1080 || { echo "Xvfb não iniciou: $(cat "$work/xvfb.log")" >&2 && exit 1; }
"$dir/bench/painel-r2t6-bench" run --out "$root/bench/out" "$@"
