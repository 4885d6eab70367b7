#!/usr/bin/env bash
# The seasonal themes, as a player meets them on the days they are on: the game is put
# on Christmas Eve (VELORIN_DATE), loads its theme from "data/seasonal/christmas/" with
# no "Theme Missing", and dresses the main menu (a red highlight, the tree and the
# snowman), the career list and the credits; a song then plays on its board, drawn
# from the pictures and models the seasonal theme shares with the default one. Started
# again on 31 October, the game wears Halloween: an orange highlight, a pumpkin and a
# ghost. A screenshot of each step goes into the output folder.
#   seasonal_themes.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"

# A highlight of holly red (strong red, a little more blue than green), or of pumpkin
# orange (strong red, clearly more green than blue), at the cursor bar's dimmed tint.
red_at() {
  local rgb
  rgb=$(e2e_pixel "$1" "$2" "$3") || return 1
  set -- $rgb
  [ "$1" -ge 80 ] && [ "$2" -le 70 ] && [ "$3" -ge "$2" ] && [ "$3" -le 100 ] && [ "$1" -gt $(($3 + 50)) ]
}
pumpkin_at() {
  local rgb
  rgb=$(e2e_pixel "$1" "$2" "$3") || return 1
  set -- $rgb
  [ "$1" -ge 90 ] && [ "$2" -ge 30 ] && [ "$2" -gt $(($3 + 15)) ] && [ "$1" -gt $(($2 + 45)) ]
}
# No theme folder missing, and nothing of the theme (documents, pictures, models,
# fonts) failed to load from it.
no_theme_missing() {
  local fault
  for fault in "Theme Missing" "Could Not Load" "Could NOT open Theme" "Failed To Load"; do
    e2e_log_has "$fault" && e2e_fail "the seasonal theme logged \"$fault\""
  done
}

export VELORIN_DATE=2026-12-24
e2e_launch
e2e_wait_log "Loading Theme Data data/seasonal/christmas/dynamic/menu_main.ini"
no_theme_missing
# The first row lit red; the snowman's white body on the right; the tree's branches on
# the left, lit with baubles.
christmas_main() {
  red_at "$1" 400 238 && e2e_is "$1" 1094 545 lit && e2e_region_varied "$1" 110 380 150 140 8
}
e2e_step christmas_main_menu christmas_main
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"

# The career list: the shipped career's row lit red.
e2e_key Down 1
career_list() { red_at "$1" 200 231 && e2e_region_varied "$1" 570 480 140 76 8; }
e2e_step christmas_career_list career_list
e2e_key 2
# Extras (four rows below the Career row), its second row: the credits.
e2e_key Down Down Down Down 1
sleep 1
e2e_key Down 1
e2e_step christmas_credits e2e_is_credits
# Later, a section of five lines and more.
long_section() { e2e_is_credits "$1" && e2e_region_varied "$1" 440 365 400 50 2; }
e2e_step christmas_credits_long long_section
e2e_key 2
sleep 0.5
e2e_key 2
sleep 0.5

# Quickplay (five rows up from Extras), the first song, one player on the keyboard.
e2e_key Up Up Up Up Up
e2e_step christmas_main_again christmas_main
e2e_key 1
first_song() { red_at "$1" 300 301; }
e2e_step christmas_song_select first_song
e2e_key 1
sleep 1
e2e_key 1
sleep 0.5
e2e_key 1 1
sleep 0.5
e2e_key 1
e2e_wait_log "Load Complete"
e2e_step christmas_song_load e2e_is_song_load
e2e_key 1
e2e_step christmas_board e2e_is_board
no_theme_missing
e2e_stop_game

# Halloween: the first row lit pumpkin orange, the pumpkin on the left, the ghost's
# white sheet on the right.
export VELORIN_DATE=2026-10-31
e2e_start_game
e2e_wait_log "Loading Theme Data data/seasonal/halloween/dynamic/menu_main.ini"
e2e_wait_log "Loading: Complete"
no_theme_missing
halloween_main() { pumpkin_at "$1" 400 238 && e2e_is "$1" 185 520 lit && e2e_is "$1" 1094 420 lit; }
e2e_step halloween_main_menu halloween_main
e2e_note "seasonal themes passed"
