#!/usr/bin/env bash
# What fifteen input changes a second and steady polling ask of the
# processor, counted in instructions, which the load of the machine does not
# change (CPU seconds do). Four runs per build, each under callgrind counting
# one window alone: the display run's window of changes against the durable
# floor's (floor-display --durable), and the measured part of its steady
# window against the bare floor's (floor-display). The display runs offscreen,
# or on the X server of DISPLAY with QT_QPA_PLATFORM=xcb. The steady window
# begins once start-up is over (every module answered, the panel's window
# painted and quiet): after a warm-up of fixed length, a loaded machine left
# the window's first paints in it. The ticks of each steady window are
# printed beside it: its counts compare like with like when those are close.
# One line per build, so that builds can be compared on a busy machine.
#   bash scripts/bench-instructions.sh [--seconds N] BUILD_DIR...
# Each build needs bench/painel-r2t6-bench and tools/painel-r2t6-sim (N:
# length of the window, default 10). The profiles stay in
# bench/out/instructions (panel-FOLDER.callgrind, floor-FOLDER.callgrind and
# their -steady- pairs, the build folder's path with "_" for "/") for
# callgrind_annotate.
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

# count BUILD NAME WINDOW ARGS...: instructions of one window of one run:
# "changes" (measureToggling) or "steady" (the measured part of the steady
# window, after its warm-up).
count() {
  local build=$1 name=$2 window=$3 file
  shift 3
  file=$out/$name.callgrind
  local fn='*measureToggling*'
  [ "$window" = steady ] && fn='*measuredWindow*'
  R2T6_SIM=$build/tools/painel-r2t6-sim valgrind --tool=callgrind --collect-atstart=no \
    --toggle-collect="$fn" --callgrind-out-file="$file" \
    "$build/bench/painel-r2t6-bench" "$@" --seconds "$seconds" >"$out/$name.out" 2>"$out/$name.log" ||
    { echo "$name: a execução falhou ($out/$name.log)" >&2 && exit 1; }
  awk '/^summary:/ { print $2 }' "$file"
}

# ticks NAME: poll ticks of the steady window of that run.
ticks() { awk '$1 == "ticks_steady" { print $2 }' "$out/$1.out"; }

printf '%-40s %14s %14s %6s %14s %14s %6s %13s\n' build "changes: panel" "durable floor" ratio "steady: panel" "bare floor" \
  ratio "ticks: p / f"
for build in "$@"; do
  build=$(cd "$build" && pwd)
  tag=${build//\//_}
  panel=$(count "$build" "panel-$tag" changes display)
  floor=$(count "$build" "floor-$tag" changes floor-display --durable)
  steady=$(count "$build" "panel-steady-$tag" steady display)
  bare=$(count "$build" "floor-steady-$tag" steady floor-display)
  awk -v b="$build" -v p="$panel" -v f="$floor" -v s="$steady" -v r="$bare" \
    -v tp="$(ticks "panel-steady-$tag")" -v tf="$(ticks "floor-steady-$tag")" \
    'BEGIN { printf "%-40s %14d %14d %6.2f %14d %14d %6.2f %6d / %4d\n", b, p, f, p / f, s, r, s / r, tp, tf }'
done
