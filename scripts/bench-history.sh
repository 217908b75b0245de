#!/usr/bin/env bash
# The history's figures, each with its command in bench/out/history:
#  - instructions of fifteen records a second with the history on, against the
#    same panel with it off (callgrind, the measured window alone; offscreen,
#    or on the X server of DISPLAY with QT_QPA_PLATFORM=xcb): the history's
#    own bench, and the display run of bench-instructions.sh;
#  - bytes per event, and a history of a million and of ten million events
#    (made once, kept in bench/out/history);
#  - the first page of a one-day period out of ten million events;
#  - start-up with that history against start-up with a history of one event;
#  - a day of old events (1.3 million) removed, batch by batch, as the panel
#    removes them: the longest batch is the longest a poll step can wait.
#   bash scripts/bench-history.sh [--seconds N] [--only instructions|files] BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=10
if [ "${1:-}" = --seconds ]; then
  seconds=$2
  shift 2
fi
only=
if [ "${1:-}" = --only ]; then
  only=$2
  shift 2
fi
build=${1:?uso: $0 [--seconds N] [--only instructions|files] BUILD_DIR}
bench=$build/bench/r2t6-historybench
export R2T6_SIM=$build/tools/painel-r2t6-sim
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
bash "$root/scripts/deps.sh" valgrind
out=$root/bench/out/history
mkdir -p "$out"
export TMPDIR=$root/bench/out/tmp XDG_RUNTIME_DIR=$root/bench/out/tmp/runtime
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"

count() {
  local name=$1 file=$out/$1.callgrind
  shift
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredRecording*' \
    --callgrind-out-file="$file" "$bench" record "$@" --seconds "$seconds" >"$out/$name.out" 2>"$out/$name.log" ||
    { echo "$name: a execução falhou ($out/$name.log)" >&2 && exit 1; }
  awk '/^summary:/ { print $2 }' "$file"
}
if [ "$only" != files ]; then
  # Interleaved, so that a drifting machine weighs on both alike.
  off1=$(count record-off-1 off)
  on1=$(count record-on-1 on)
  off2=$(count record-off-2 off)
  on2=$(count record-on-2 on)
  awk -v a="$off1" -v b="$on1" -v c="$off2" -v d="$on2" -v p="$QT_QPA_PLATFORM" 'BEGIN {
  printf "instructions (%s), %s: off %.2f M, on %.2f M, ratio %.3f; off %.2f M, on %.2f M, ratio %.3f\n",
    p, "fifteen records a second", a / 1e6, b / 1e6, b / a, c / 1e6, d / 1e6, d / c }'
  # The display run of bench-instructions.sh, its window of changes (fifteen
  # columns in view, input 1 of every module toggling once a second), with
  # the history and without it.
  display() {
    local name=$1 file=$out/$1.callgrind
    shift
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measureToggling*' \
      --callgrind-out-file="$file" "$build/bench/painel-r2t6-bench" display "$@" --seconds "$seconds" \
      >"$out/$name.out" 2>"$out/$name.log" || { echo "$name: a execução falhou ($out/$name.log)" >&2 && exit 1; }
    awk '/^summary:/ { print $2 }' "$file"
  }
  doff1=$(display display-off-1 --no-history)
  don1=$(display display-on-1)
  doff2=$(display display-off-2 --no-history)
  don2=$(display display-on-2)
  awk -v a="$doff1" -v b="$don1" -v c="$doff2" -v d="$don2" -v p="$QT_QPA_PLATFORM" 'BEGIN {
    printf "instructions (%s), %s: off %.2f M, on %.2f M, ratio %.3f; off %.2f M, on %.2f M, ratio %.3f\n",
      p, "display run, window of changes", a / 1e6, b / 1e6, b / a, c / 1e6, d / 1e6, d / c }'
  # Within each run with the history on: its own calls (HistoryWriter::keep,
  # inclusive) against the rest of the same run, which the machine's load
  # moves alike (the runs above differ by the panel's other work as well).
  for run in record-on-1 record-on-2; do
    keep=$(callgrind_annotate --inclusive=yes "$out/$run.callgrind" 2>/dev/null |
      awk '/HistoryWriter::keep/ && !seen { gsub(",", "", $1); print $1; seen = 1 }')
    total=$(awk '/^summary:/ { print $2 }' "$out/$run.callgrind")
    awk -v k="${keep:-0}" -v t="$total" -v r="$run" 'BEGIN {
      printf "%s: the history %.2f M of %.2f M, on/off in the same run %.3f\n", r, k / 1e6, t / 1e6, t / (t - k) }'
  done
fi
[ "$only" != instructions ] || exit 0

[ -s "$out/h1m" ] || "$bench" make "$out/h1m" 1000000 >/dev/null
[ -s "$out/h10m" ] || "$bench" make "$out/h10m" 10000000 >/dev/null
echo "== um milhão de eventos"
"$bench" size "$out/h1m"
echo "== dez milhões de eventos"
"$bench" size "$out/h10m"
"$bench" query "$out/h10m" --days 7
"$bench" startup "$out/h10m" --repeats 10
"$bench" retention "$out/h10m"
