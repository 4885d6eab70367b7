#!/usr/bin/env bash
# Debug mode's board-camera keys on a played song: Page Up pressed during the song tilts
# the board's camera from its preset (the fret row leaves its place on the screen), and
# the board stays tilted on the frames after, though each frame places the preset anew.
# The song is the fixture's long one, first in the list: it plays on for longer than the
# run may take, so a busy machine's slow frames and screenshots never outlast it.
#   board_camera_keys.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"
"$fixture" long "$E2E_RUN/music/a_long_rehearsal" || e2e_fail "writing the long song"
rm -f "$E2E_RUN"/music/*/vl.dat
# Nobody plays the song: with the no-fail mode it cannot fail on a slow run.
e2e_write_settings "$E2E_RUN/settings/config.ini" 'NOFAILMODE = "1"\nDEBUGMODE = "TRUE"\n'

e2e_launch

# The blue fret ring's left edge: where the preset puts it, and where five steps of
# Page Up (0.2 radians of pitch) put it.
blue_edge() { local rgb; rgb=$(e2e_pixel "$1" "$2" "$3") && set -- $rgb && [ "$3" -ge 200 ] && [ "$1" -le 60 ] && [ "$2" -ge 90 ]; }
on_preset() { e2e_is_board "$1" && blue_edge "$1" 615 580 && ! blue_edge "$1" 616 434; }
# Tilted, the fret row has left the foot of the screen, where the board (its notes few
# and far between) may then be calm: the lanes above are drawn and the ring stands higher.
tilted()    { e2e_region_varied "$1" 400 500 480 200 10 && blue_edge "$1" 616 434 && ! blue_edge "$1" 615 580; }

e2e_quickplay_to_player_select
e2e_key 1
e2e_step joined e2e_is_joined_box
e2e_key 1 1 1
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load
e2e_key 1
e2e_step board on_preset
e2e_key Page_Up Page_Up Page_Up Page_Up Page_Up
e2e_step tilted tilted
# The frames after place the preset anew and add the keys' move again.
sleep 2
e2e_step still_tilted tilted
e2e_note "Page Up tilted the board and it stayed tilted"
