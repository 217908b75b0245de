#!/bin/bash
# hold-back-sim.sh SECONDS [STOP_MS] [RUN_MS]
# Plays a loaded machine for the module simulators of whatever tests run
# meanwhile: every simulator is stopped for STOP_MS (default 60) out of every
# STOP_MS + RUN_MS (default 40), so its replies come late and in bursts.
# Tests that must not depend on how fast a module answers pass under it, e.g.
#   bash scripts/hold-back-sim.sh 300 & (cd build && ctest -j2 -R 'polling|outputs')
# Tests that freeze a simulator on purpose (to fill a connection) are thawed
# by it and fail; that failure belongs to this tool, not to the panel.
set -u
end=$((SECONDS + ${1:?seconds}))
stop=$(awk "BEGIN{print ${2:-60}/1000}")
run=$(awk "BEGIN{print ${3:-40}/1000}")
trap 'pkill -CONT -x painel-r2t6-sim; exit' EXIT INT TERM
while [ "$SECONDS" -lt "$end" ]; do
    pkill -STOP -x painel-r2t6-sim
    sleep "$stop"
    pkill -CONT -x painel-r2t6-sim
    sleep "$run"
done
