#!/usr/bin/env bash
# What fifteen input changes a second ask of the processor, counted in
# instructions, which the load of the machine does not change (CPU seconds
# do): the display run's window of changes (painel-r2t6-bench display,
# offscreen, or on the X server of DISPLAY with QT_QPA_PLATFORM=xcb) and the durable floor's same window (floor-display --durable),
# each under callgrind, which counts the instructions of that window alone.
# One line per build, so that builds can be compared on a busy machine.
#   bash scripts/bench-instructions.sh [--seconds N] BUILD_DIR...
# Each build needs bench/painel-r2t6-bench and tools/painel-r2t6-sim (N:
# length of the window, default 10). The profiles stay in
# bench/out/instructions (panel-FOLDER.callgrind, floor-FOLDER.callgrind, the
# build folder's path with "_" for "/") for callgrind_annotate.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=10
if [ "${1:-}" = --seconds ]; then
  seconds=$2
  shift 2
fi
(($#)) || {
  echo "uso: $0 [--seconds N] BUILD_DIR..." >&2
  exit 2
}
bash "$root/scripts/deps.sh" valgrind
out=$root/bench/out/instructions
mkdir -p "$out"
# The data folders on the checkout's disk, as bench.sh keeps them.
export TMPDIR=$root/bench/out/tmp XDG_RUNTIME_DIR=$root/bench/out/tmp/runtime
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"

# count BUILD NAME ARGS...: instructions of the window of changes of one run.
count() {
  local build=$1 name=$2 file
  shift 2
  file=$out/$name.callgrind
  R2T6_SIM=$build/tools/painel-r2t6-sim valgrind --tool=callgrind --collect-atstart=no \
    --toggle-collect='*measureToggling*' --callgrind-out-file="$file" \
    "$build/bench/painel-r2t6-bench" "$@" --seconds "$seconds" >"$out/$name.out" 2>"$out/$name.log" ||
    { echo "$name: a execução falhou ($out/$name.log)" >&2 && exit 1; }
  awk '/^summary:/ { print $2 }' "$file"
}

printf '%-40s %16s %16s %8s\n' build "panel Ir" "durable floor Ir" ratio
for build in "$@"; do
  build=$(cd "$build" && pwd)
  panel=$(count "$build" "panel-${build//\//_}" display)
  floor=$(count "$build" "floor-${build//\//_}" floor-display --durable)
  awk -v b="$build" -v p="$panel" -v f="$floor" 'BEGIN { printf "%-40s %16d %16d %8.2f\n", b, p, f, p / f }'
done
