#!/usr/bin/env bash
# The option pages in Spanish, whose texts run longest: main menu -> options -> audio,
# the cursor on the menu music's volume ("Volumen de la música de los menús", which
# grows as the cursor lights it). The lit bar spans the screen's middle, from x 300 to
# x 980 and beyond, so the name and the value beside it both stand on it. Started again on
# Christmas Eve, the main menu's controls legend lies over the snow's shadowed foot:
# the screen under the key names (y 700 to 708) is dark. A screenshot of each step
# goes into the output folder.
#   option_pages_languages.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
e2e_write_settings "$E2E_RUN/settings/config.ini" 'LANGUAGE = "2"\n'
e2e_launch

# The settings screens: the first row at y 145 and one row every 24 pixels.
row_lit_across() { e2e_is "$1" 300 $((145 + 24 * $2)) orange && e2e_is "$1" 980 $((145 + 24 * $2)) orange; }
audio_row2() { row_lit_across "$1" 2; }
options_row1() { row_lit_across "$1" 1; }

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key Down Down Down Down 1
e2e_key Down
e2e_step options_audio_row options_row1
e2e_key 1 Down Down
e2e_step audio_menu_music_volume audio_row2
e2e_stop_game

# Christmas: the legend's key names over a dark foot of the snow drift, along the row.
export VELORIN_DATE=2026-12-24
e2e_start_game
e2e_wait_log "Loading: Complete"
# The main menu in Christmas dress (its first row lit holly red, as the seasons' run
# checks it), then the screen under the key names.
red_at() {
  local rgb
  rgb=$(e2e_pixel "$1" "$2" "$3") || return 1
  set -- $rgb
  [ "$1" -ge 80 ] && [ "$2" -le 70 ] && [ "$3" -ge "$2" ] && [ "$3" -le 100 ] && [ "$1" -gt $(($3 + 50)) ]
}
legend_dark() {
  local x
  red_at "$1" 400 238 || return 1
  for x in 38 243 448 653 858 1056; do
    e2e_is "$1" "$x" 704 dark || return 1
  done
}
e2e_step christmas_legend legend_dark
