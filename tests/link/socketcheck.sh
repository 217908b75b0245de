#!/usr/bin/env bash
# Runs the socket seam's cases against a module simulator started here.
#   socketcheck.sh SIMULATOR COMMAND... [-- CASE...]
# COMMAND is the check program, natively or behind wine
# ("wine build-win/r2t6-socketcheck.exe"); it is given one simulated module
# per mode and a port where nobody listens.
set -euo pipefail
sim=$1
shift
cmd=()
while (($#)) && [ "$1" != -- ]; do
  cmd+=("$1")
  shift
done
[ "${1:-}" = -- ] && shift

modes=(normal dribble reset close silent full)
args=()
for m in "${modes[@]}"; do args+=(--module "0:12345:$m"); done
coproc SIM { exec "$sim" "${args[@]}"; }
trap 'kill "$SIM_PID" 2>/dev/null || true' EXIT
ports=()
while read -r -t 10 word index port <&"${SIM[0]}"; do
  case $word in
    listening) ports+=("${modes[$index]}=$port") ;;
    ready) break ;;
  esac
done
[ ${#ports[@]} -eq ${#modes[@]} ] || { echo "socketcheck: the simulator did not start" >&2; exit 1; }

# A port where nobody listens: the connect must be refused at once.
refused=
for _ in $(seq 50); do
  p=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then refused=$p; break; fi
done
[ -n "$refused" ] || { echo "socketcheck: no free port found" >&2; exit 1; }

sleep 0.2  # the full module's own connections fill its queue
"${cmd[@]}" "${ports[@]}" "refused=$refused" "$@"
