#!/usr/bin/env bash
# The side screens of the real game, driven by key presses as a person would:
# main menu -> extras -> credits -> back; the music studio: a song from its list,
# one stem soloed, a section looped; then song select -> search -> a demo song found
# by part of its name -> played up to its board. A screenshot of each step goes into
# the output folder.
#   extras_studio_search.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
e2e_launch
e2e_wait_songs

# Keys of the default keyboard layout: 1 green (confirm), 2 red (back), 5 orange
# (search), Esc the select button (typing on and off), the arrows move.
e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
# Extras is the sixth row.
e2e_main_menu_to 5 main_menu_extras_row
e2e_key 1
# The extras: a highlighted row among the four and nothing where the main menu's
# seventh row would be.
extras() {
  { e2e_is "$1" 400 249 orange || e2e_is "$1" 400 285 orange || e2e_is "$1" 400 321 orange || e2e_is "$1" 400 357 orange; } &&
    ! e2e_region_varied "$1" 560 440 160 25 3
}
e2e_step extras extras
e2e_walk_to 1 credits_row e2e_extras_row
e2e_key 1
e2e_step credits e2e_is_credits
e2e_key 2
e2e_step extras_again extras
# The studio: the song list (the last control), the first song, then solo the guitar.
e2e_walk_to 3 studio_row e2e_extras_row
e2e_key 1
e2e_wait_log "Initializing: Music Studio Menu"
sleep 1
e2e_shot studio
e2e_key Right Right Right Right Right Right Right Right 1
sleep 0.5
e2e_shot studio_song_list
e2e_key 1
e2e_step studio_playing e2e_is_studio_song
# Up from the controls: the solo buttons; right twice: the guitar; confirm: solo.
e2e_key Up Right Right 1
sleep 0.5
e2e_shot studio_solo_guitar
# Down: the controls again (on the song list row); left thrice: A; a second and a half
# of the song later, B.
e2e_key Down Left Left Left 1
e2e_shot studio_point_a
sleep 1.5
e2e_key Right 1
# The loop: the elapsed time, as drawn, comes back to a second it had already left
# once the song passes B (played on, a second never shows twice). Whenever the presses
# were taken, the seconds between A and B keep coming round.
seen="" last=""
came_back() {
  local e
  e=$(e2e_studio_elapsed "$1")
  [ "$e" = "$last" ] && return 1
  case " $seen " in *" $e "*) return 0 ;; esac
  seen="$seen $last"
  last=$e
  return 1
}
e2e_step studio_looping came_back
e2e_key 2
e2e_step extras_after_studio extras
e2e_key 2
# The main menu again, on the Extras row it was left from.
main_on_extras() { e2e_is "$1" 400 417 orange && e2e_region_varied "$1" 560 440 160 25 3; }
e2e_step main_menu_again main_on_extras
# Song select, then the search: typing on, "river", Enter, confirm.
e2e_main_menu_to 0 quickplay_row
e2e_key 1
sleep 1
e2e_shot song_select
e2e_key 5
sleep 1
e2e_shot search
e2e_key Escape r i v e r Return
sleep 1
e2e_shot search_river
e2e_key 1
e2e_step player_select e2e_is_player_select
e2e_key 1
sleep 0.5
e2e_key 1 1
sleep 0.5
e2e_key 1
e2e_wait_log "Loading Song"
e2e_wait_log "Load Complete"
e2e_log_has "slow_river_waltz" || e2e_fail "the song found was not the one loaded"
e2e_step song_load e2e_is_song_load
e2e_key 1
e2e_step board e2e_is_board
e2e_note "extras, studio and search passed"
