#!/usr/bin/env bash
# The options as a person uses them: main menu -> options -> audio, the master volume
# stepped down three times; the calibration screen opened from the options; the
# language changed to French and the restart question answered yes, so the same
# process starts the game again; quit; start again: the volume and the language hold,
# in the settings file and on the audio screen.
#   options_road.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
e2e_launch

# The settings screens of the default theme: a highlight bar behind the row under the
# cursor, the first row at y 145 and one row every 24 pixels; the values stand to the
# right of x 690. The options' first four rows open screens and show no value.
row_lit()      { e2e_is "$1" 420 $((145 + 24 * $2)) orange; }
options_top()  { row_lit "$1" 0 && ! e2e_region_varied "$1" 690 141 100 8 4; }
options_row1() { row_lit "$1" 1 && ! e2e_is "$1" 420 145 orange; }
settings_top() { row_lit "$1" 0 && e2e_region_varied "$1" 690 141 100 8 4; }
options_row2() { row_lit "$1" 2; }
# The calibration screen: its four rows in the middle, no highlight bar.
calibration()  { e2e_region_varied "$1" 480 250 110 16 3 && ! e2e_is "$1" 420 145 orange; }
# The game started again runs in the same process from its own full path: its new log
# names that path as argument 0 (the first start was "./velorin").
relaunched() { e2e_log_has "Argument 0:/" && e2e_log_has "Loading: Complete"; }

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_main_menu_to 4 options_main_row
e2e_key 1
e2e_step options options_top
e2e_key Down
e2e_step options_audio_row options_row1
e2e_key 1
e2e_step audio settings_top
# Edit the master volume: three steps down from 100.
e2e_key 1 Down Down Down 1
sleep 0.5
e2e_shot audio_volume_97
e2e_key 2
e2e_step back_in_options options_row1
e2e_key Down 1
e2e_step calibration calibration
e2e_key 2
e2e_step options_after_calibration options_row2
# Leaving the options saves the settings and applies them: the main menu follows.
e2e_key 2
e2e_step applied e2e_is_main_on_options
[ "$(e2e_setting_value GAMEMUSICVOL)" = 97 ] || e2e_fail "GAMEMUSICVOL in config.ini: $(e2e_setting_value GAMEMUSICVOL)"

# The language: the last row of the options, one step on to French. The options keep
# their cursor (on Calibration) from the last visit.
e2e_key 1
e2e_step options_again options_row2
for _ in $(seq 24); do e2e_key Down; done
e2e_key 1 Down 1
sleep 0.5
e2e_shot language_french
e2e_key 2
sleep 1
e2e_shot restart_question
[ "$(e2e_setting_value LANGUAGE)" = 1 ] || e2e_fail "LANGUAGE in config.ini: $(e2e_setting_value LANGUAGE)"
e2e_key 1
e2e_wait "the game started again" "$E2E_TIMEOUT" relaunched
E2E_WIN=$(xdotool search --pid "$E2E_GPID" 2>/dev/null | tail -1)
e2e_step restarted_in_french e2e_is_main_menu

# Quit from the main menu, then start again: the choices hold.
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_main_menu_to 6 quit_row
e2e_key 1
e2e_wait "the game to quit" "$E2E_TIMEOUT" bash -c "! kill -0 $E2E_GPID 2>/dev/null"
e2e_stop_game
[ "$(e2e_setting_value GAMEMUSICVOL)" = 97 ] || e2e_fail "GAMEMUSICVOL after quitting: $(e2e_setting_value GAMEMUSICVOL)"
[ "$(e2e_setting_value LANGUAGE)" = 1 ] || e2e_fail "LANGUAGE after quitting: $(e2e_setting_value LANGUAGE)"
e2e_start_game
e2e_wait_log "Loading: Complete"
e2e_step second_start e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_main_menu_to 4 options_main_row_second_start
e2e_key 1
e2e_step options_second_start options_top
e2e_key Down 1
e2e_step audio_second_start settings_top
e2e_note "options road passed"
