#!/usr/bin/env bash
# A demo song practised by a person on the keyboard: Practice from the main menu ->
# the first song -> the keyboard joined -> the board with the practice read-out ->
# P: the practice menu -> Sections: a start and an end section chosen, the loop jumps
# to the start -> Back: the song plays the loop -> the left arrow five times: the loop
# slowed to 75 %. The loop is chosen first, at once: from then on the song never ends,
# so no step of a busy machine's slow run finds it over.
#   practice_song.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
rm -f "$E2E_RUN"/music/*/vl.dat

e2e_launch

# The practice read-out's panel at the right edge (its orange top lower than the
# display's of a song played for real, whose panel's face is there), over the board.
practising()   { e2e_is_board "$1" && e2e_is "$1" 1100 110 orange; }
# The practice menu: the orange top of its rows' panel on the left, and its face.
practice_menu(){ e2e_is "$1" 200 211 orange && e2e_is "$1" 200 400 dark; }

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_main_menu_to 2 practice_row
e2e_key 1
e2e_step song_select e2e_is_first_song
e2e_key 1
e2e_step player_select e2e_is_player_select
e2e_key 1
e2e_step joined e2e_is_joined_box
e2e_key 1 1 1
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load
e2e_key 1
e2e_step board practising

# The practice menu: the Sections row, the second section as the start, the third as
# the end; the loop starts at once.
e2e_key p
e2e_step practice_menu practice_menu
e2e_key Down Down Down Down
e2e_key 1
e2e_key Down
e2e_shot start_section
e2e_key 1
e2e_key Down
e2e_shot end_section
e2e_key 1
sleep 1
e2e_shot loop_set
# Back closes the menu; the song plays on in the loop.
e2e_key 2
looping() { practising "$1" && ! practice_menu "$1"; }
e2e_step looping looping

# Slower: five steps of 5 % down from 100 %.
e2e_key Left Left Left Left Left
sleep 1
e2e_shot at_75_percent
sleep 3
e2e_shot loop_playing
e2e_note "practised a section at 75 %"
