# shellcheck shell=bash
# The module simulator (tools/sim) for a script's session, and reading the
# panel's database.

# one_module: the simulator with one module (serial 10001) on a free port
# ($port), its commands through a pipe on descriptor 4 (sim "inputs 0 1010"),
# and a data folder ($data, $db) with that module at position 1, "Portaria".
# Needs $bin, the build folder.
# shellcheck disable=SC2154 # $bin is the sourcing script's
one_module() {
  mkfifo "$work/sim.in"
  "$bin/tools/painel-r2t6-sim" --module 0:10001 <"$work/sim.in" >"$work/sim.out" 2>&1 &
  pids+=("$!")
  exec 4>"$work/sim.in"
  until_ok 10 'grep -q ^ready "$work/sim.out"' || die "simulador não iniciou: $(cat "$work/sim.out")"
  port=$(awk '$1 == "listening" && $2 == 0 { print $3 }' "$work/sim.out")
  data=$work/QLM_RediruZedozeda_T6
  "$bin/tools/painel-r2t6-init" --dir "$data" --add-module "Portaria:1:127.0.0.1:$port:10001" >/dev/null
  db=$data/Bd
}
sim() { echo "$*" >&4; }
q() { sqlite3 -readonly "$db" "$1"; }
