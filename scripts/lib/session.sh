# shellcheck shell=bash
# A scratch session for a script that drives programs from outside: a folder
# and the processes started in it, all gone on exit; waiting for a condition;
# a run of checks that are counted.

# session: a scratch folder ($work) and a list of processes ($pids), all gone
# on exit, with wine's server and a read-only drive flag of a prefix made in
# the folder. Descriptor 4 (a simulator's input, where a script opens one) is
# closed too, so the simulator ends.
session() {
  work=$(mktemp -d)
  pids=()
  trap session_end EXIT
}
session_end() {
  local pid
  if [[ "${WINEPREFIX:-}" == "$work"/* ]]; then # a prefix of the session's, never the caller's
    chattr -i "$WINEPREFIX/drive_c" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  exec 4>&- 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}

# in_lanes N VAR COMMAND...: COMMAND N times side by side, VAR set to 0 .. N-1
# in each (each run makes a session of its own: X server, simulator, folders);
# then their outputs one after another. Fails when any run failed.
in_lanes() {
  local n=$1 var=$2 i status=0 lane_pids=()
  shift 2
  for ((i = 0; i < n; i++)); do
    env "$var=$i" "$@" >"$work/lane$i.log" 2>&1 &
    lane_pids+=("$!")
    pids+=("$!")
  done
  for ((i = 0; i < n; i++)); do
    wait "${lane_pids[i]}" || status=1
    echo "== faixa $((i + 1)) de $n"
    cat "$work/lane$i.log"
  done
  return "$status"
}

# until_ok SECONDS 'CONDITION': evaluates CONDITION every 50 ms until it holds or the time is up.
until_ok() {
  local deadline=$(($(date +%s%N) + $1 * 1000000000))
  until eval "$2" >/dev/null 2>&1; do
    (($(date +%s%N) < deadline)) || return 1
    sleep 0.05
  done
}

# checks: a run of checks in the session ($start, $failures, a runtime folder)
# with step, ok, fail (counted) and die (ends the run, with the panel's output
# from $work/panel.log).
checks() {
  start=$(date +%s.%N)
  export XDG_RUNTIME_DIR=$work/run
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  failures=0
}
step() { echo "-- $*"; }
ok() { echo "   ok: $*"; }
fail() {
  echo "   FALHOU: $*" >&2
  failures=$((failures + 1))
}
die() {
  echo "   FALHOU: $*" >&2
  echo "   (saída do painel:)" >&2
  sed 's/^/   | /' "$work/panel.log" >&2 2>/dev/null || true
  exit 1
}
# elapsed: seconds since checks began, one decimal.
elapsed() { awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }'; }
