#!/usr/bin/env bash
# The main road of the real game, driven by key presses as a person would play it:
# main menu -> song select -> a demo song -> player select -> join on the keyboard ->
# the song-load screen -> the song starting with its board on screen. A screenshot of
# each step goes into the output folder; each step waits for the screen (probe points)
# and the game's log to show it.
#   main_road.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
e2e_launch
e2e_wait_songs

# The keys of the default keyboard layout: 1 green (confirm), the arrows move.
# Song select on its first song, whose album cover (generated, with a light disc at
# its centre) is drawn in the album-art box at the top right.
# The column headers stand over the first row.
first_song()   { e2e_is "$1" 300 301 orange && e2e_is "$1" 400 238 dark && e2e_is "$1" 1165 146 lit && e2e_region_varied "$1" 70 207 200 16 3; }
third_song()   { e2e_is "$1" 300 357 orange && e2e_is "$1" 300 301 dark && e2e_is "$1" 1165 146 lit; }
# A free box shows only its join prompt on a highlight inside the box; once joined, the
# box lists its instruments (the drums, where the keyboard starts, lit in its first row)
# and a new free box stands to the right. The highlights stay inside their boxes: the
# gap between the two boxes is the dark background.
joined_box()   { e2e_is "$1" 260 363 orange && e2e_is "$1" 890 374 orange && ! e2e_is "$1" 570 374 orange && e2e_is "$1" 640 416 dark; }

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key 1
e2e_step song_select first_song
e2e_key Down Down
e2e_step demo_song third_song
e2e_key 1
e2e_step player_select e2e_is_player_select
e2e_key 1
e2e_step joined joined_box
# Instrument, then skill: the box is ready.
e2e_key 1 1
sleep 0.5
e2e_shot ready
e2e_key 1
e2e_wait_log "Loading Song"
e2e_wait_log "Creating Board:0"
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load
e2e_key 1
e2e_step board e2e_is_board
first=$E2E_LAST_SHOT
# The notes travel: a later frame of the board differs from the first.
moved() { e2e_images_differ "$first" "$1" 0.5 && e2e_is_board "$1"; }
e2e_step board_moving moved
[ "$(e2e_log_count "Creating Board:")" -eq 1 ] || e2e_fail "one board expected"
# Every picture the theme's models name is found, those reached through "../" too: the
# blocks beside the fret row wear the board sides' dark picture, not the bare light
# grey of an untextured material (about 75 of 100 there).
! e2e_log_has "Texture Refused" || e2e_fail "a model's texture was refused"
dim() {
  local m
  m=$(convert "$1" -crop 16x16+$2+$3 +repage -colorspace Gray -format "%[fx:100*mean]" info:)
  awk -v m="$m" 'BEGIN { exit !(m < 50) }'
}
{ dim "$first" 400 592 && dim "$first" 858 592; } || e2e_fail "the blocks beside the fret row are untextured"
e2e_note "main road passed"
