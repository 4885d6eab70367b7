#!/usr/bin/env bash
# The X server goes away under the running game (a person's session ends): the game
# must end without std::terminate's abort ("terminate called without an active
# exception"), which is what a thread left running at exit() causes.
#   x_server_gone.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
e2e_start_x
e2e_start_game
e2e_wait_log "Loading: Complete"
e2e_step main_menu e2e_is_main_menu
kill "$E2E_XPID"
wait "$E2E_XPID" 2>/dev/null
E2E_XPID=
e2e_wait_exit "the game did not end after its X server went away"
rc=$E2E_GAME_RC
e2e_note "the game ended with status $rc"
if grep -q "terminate called" "$E2E_WORK/stderr.txt"; then e2e_fail "std::terminate at exit: $(grep terminate "$E2E_WORK/stderr.txt")"; fi
[ "$rc" -lt 128 ] || e2e_fail "the game ended by signal $((rc - 128))"
e2e_note "the game ended cleanly"
