# shellcheck shell=bash
# The shared helpers of the scripts that drive programs from outside, sourced
# together: . "$root/scripts/lib/all.sh". Functions only; nothing runs here.
lib=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/lib/session.sh
. "$lib/session.sh"
# shellcheck source=scripts/lib/display.sh
. "$lib/display.sh"
# shellcheck source=scripts/lib/panel.sh
. "$lib/panel.sh"
# shellcheck source=scripts/lib/sim.sh
. "$lib/sim.sh"
# shellcheck source=scripts/lib/wine.sh
. "$lib/wine.sh"
