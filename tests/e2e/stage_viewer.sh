#!/usr/bin/env bash
# The stage viewer, chosen at start by FORCESTATE 10: the game starts straight into it,
# without the start-up load, and draws the 3D stage with its pictures (not the grey
# clear alone), and no picture of the stage fails to load.
#   stage_viewer.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
# The exit status is judged: a sanitizer build's leak check passes over the system
# libraries' own leaks (tests/lsan.supp) and fails it for the game's.
e2e_write_settings "$E2E_RUN/settings/config.ini" 'FORCESTATE = "10"\nSTAGEDETAIL = "3"\n'

e2e_start_x
e2e_start_game
e2e_wait_log "Entering Main Loop"

# The viewer's clear is an even grey (100, 100, 100); the stage covers it with its
# walls, floor and instruments, which vary across the screen.
not_grey() { [ "$(e2e_pixel "$1" "$2" "$3")" != "100 100 100" ]; }
stage_drawn() {
  e2e_region_varied "$1" 100 60 1080 600 8 && not_grey "$1" 640 100 && not_grey "$1" 640 500 && not_grey "$1" 100 650
}
e2e_step stage stage_drawn
if e2e_log_has "Could not load texture"; then
  e2e_fail "the stage's pictures did not load: $(tr -d '\0' < "$E2E_LOG" | grep -m1 'Could not load texture')"
fi

e2e_stop_game
[ "$E2E_GAME_RC" = 0 ] || e2e_fail "the viewer ended with status $E2E_GAME_RC on SIGTERM"
e2e_note "the stage viewer drew the stage"
