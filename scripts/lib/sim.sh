# shellcheck shell=bash
# The module simulator (tools/sim) for a script's session, and reading the
# panel's database.

# start_sim SERIAL...: the simulator with one module per serial, each on a
# free port (sim_port INDEX, from 0), its commands through a pipe on
# descriptor 4 (sim "inputs 0 1010"), what it says in $work/sim.out (appended,
# so a script may empty the file while it runs).
# Needs $bin, the Linux build folder.
# shellcheck disable=SC2154 # $bin is the sourcing script's
start_sim() {
  local modules=() serial
  for serial in "$@"; do modules+=(--module "0:$serial"); done
  mkfifo "$work/sim.in"
  "$bin/tools/painel-r2t6-sim" "${modules[@]}" <"$work/sim.in" >>"$work/sim.out" 2>&1 &
  pids+=("$!")
  exec 4>"$work/sim.in"
  until_ok 10 'grep -q ^ready "$work/sim.out"' || die "simulador não iniciou: $(cat "$work/sim.out")"
}
sim_port() { awk -v i="$1" '$1 == "listening" && $2 == i { print $3 }' "$work/sim.out"; }

# one_module: the simulator with one module (serial 10001) on a free port
# ($port), and a data folder ($data, $db) with that module at position 1,
# "Portaria".
one_module() {
  start_sim 10001
  port=$(sim_port 0)
  data=$work/QLM_RediruZedozeda_T6
  "$bin/tools/painel-r2t6-init" --dir "$data" --add-module "Portaria:1:127.0.0.1:$port:10001" >/dev/null
  db=$data/Bd
}
sim() { echo "$*" >&4; }
q() { sqlite3 -readonly "$db" "$1"; }
