#!/usr/bin/env bash
# hold-back-sim.sh SECONDS [STOP_MS [RUN_MS]] -- COMMAND [ARG...]
# Runs COMMAND and plays a loaded machine for the module simulators it starts
# (its descendants only, never another simulator on the machine): each is
# stopped for STOP_MS (default 60) out of every STOP_MS + RUN_MS (default 40),
# for at most SECONDS, so its replies come late and in bursts. Tests that must
# not depend on how fast a module answers pass under it, e.g.
#   bash scripts/hold-back-sim.sh 300 -- bash -c "cd build && ctest -j2 -R 'polling|outputs'"
# Tests that freeze a simulator on purpose (to fill a connection) are thawed
# by it and fail; that failure belongs to this tool, not to the panel.
# A manual tool: nothing runs it.
set -u
seconds=${1:?seconds}
shift
stop_ms=60 run_ms=40
if [ "${1:-}" != -- ]; then stop_ms=$1 && shift; fi
if [ "${1:-}" != -- ]; then run_ms=$1 && shift; fi
[ "${1:-}" = -- ] || { echo "uso: hold-back-sim.sh SEGUNDOS [PARADO_MS [RODANDO_MS]] -- COMANDO..." >&2; exit 2; }
shift
stop=$(awk "BEGIN{print $stop_ms/1000}")
run=$(awk "BEGIN{print $run_ms/1000}")

"$@" &
top=$!
# The simulators among top's descendants.
ours() {
  local pid p
  for pid in $(pgrep -x painel-r2t6-sim); do
    p=$pid
    while [ "$p" -gt 1 ] && [ "$p" != "$top" ]; do
      p=$(awk '{ print $4 }' "/proc/$p/stat" 2>/dev/null || echo 1)
    done
    [ "$p" = "$top" ] && echo "$pid"
  done
}
signal() { local pid; for pid in $(ours); do kill "-$1" "$pid" 2>/dev/null || true; done; }
trap 'signal CONT' EXIT INT TERM
end=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$end" ] && kill -0 "$top" 2>/dev/null; do
  signal STOP
  sleep "$stop"
  signal CONT
  sleep "$run"
done
wait "$top"
