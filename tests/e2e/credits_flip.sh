#!/usr/bin/env bash
# The credits' hidden sequence in the real game, driven by key presses as a person
# would: in the credits, yellow yellow blue blue and confirm (keys 3 3 4 4 1), each
# within a second of the last, turn the boards upside down, so a song's fret row is then drawn at the top of the
# screen. A screenshot of each step goes into the output folder.
#   credits_flip.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
e2e_launch
e2e_wait_songs

# Keys of the default keyboard layout: 1 green (confirm), 2 red (back), 3 yellow,
# 4 blue, the arrows move.
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
# Extras is the sixth row, the credits its second.
e2e_main_menu_to 5 extras_row
e2e_key 1
e2e_walk_to 1 credits_row e2e_extras_row
e2e_key 1
e2e_step credits e2e_is_credits
e2e_key 3 3 4 4 1
sleep 1
e2e_shot credits_after_sequence
e2e_key 2
sleep 0.5
e2e_key 2
sleep 0.5
# Back on the main menu's Extras row; Quickplay is five rows up.
e2e_key Up Up Up Up Up
e2e_step main_menu e2e_is_main_menu
# Quickplay, the third demo song, one player on the keyboard.
e2e_key 1
e2e_step song_select e2e_is_first_song
e2e_key Down Down 1
e2e_step player_select e2e_is_player_select
e2e_key 1
sleep 0.5
e2e_key 1 1
sleep 0.5
e2e_key 1
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load
e2e_key 1
# Upside down: the fret row's rings stand in the top of the screen, where an upright
# board has its far end, and the strip where an upright board has them is far calmer.
spread() { convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format "%[fx:100*standard_deviation]" info:; }
flipped() {
  local top bottom
  top=$(spread "$1" 430 93 420 60) && bottom=$(spread "$1" 430 567 420 60) || return 1
  awk -v t="$top" -v b="$bottom" 'BEGIN { exit !(t >= 16 && t >= 2 * b) }'
}
e2e_step board_upside_down flipped
e2e_note "credits and the flipped board passed"
