#!/usr/bin/env bash
# A song paused by a person on the keyboard, and each way out of the pause:
# the song on its board -> P (the start button): the pause list over the board, the
# song's time held -> the profile options, song options and achievements rows, each
# page left with Back to the list -> Confirm on Resume: the count-down, then the song goes on ->
# P, Down, Confirm: Restart builds the song again from its start -> P, Down, Down,
# Confirm: Quit to the menus reaches song select. The song is the fixture's long one,
# first in the list: it is still playing at every step that needs it to, however long a
# busy machine makes the steps before.
#   paused_song.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"
song_dir=$E2E_RUN/music/a_long_rehearsal
"$fixture" long "$song_dir" || e2e_fail "writing the long song"
rm -f "$E2E_RUN"/music/*/vl.dat
# Nobody plays the song: with the no-fail mode it cannot fail while a busy machine
# makes the run's steps slow (its pages, its count-down); everything the run checks
# holds in that mode as in any other.
e2e_write_settings "$E2E_RUN/settings/config.ini" 'NOFAILMODE = "1"\n'

e2e_launch

# The pause list: its panel over the middle of the board, the hovered first row lit.
paused()       { e2e_is_pause_list "$1"; }
playing()      { e2e_is_board "$1" && ! e2e_is_pause_list "$1"; }

# To the board of the first song, the keyboard joined as the one player.
e2e_quickplay_to_player_select
e2e_key 1
e2e_step joined e2e_is_joined_box
e2e_key 1 1 1
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load
scores_saved=$(e2e_log_count "$song_dir/vl.dat")
# The song's play count ("song.ini" may have no count line: none played).
count_of() { awk -F' *= *' '$1 == "count" { print $2; found = 1 } END { if (!found) print 0 }' "$song_dir/song.ini"; }
plays=$(count_of)
e2e_key 1
e2e_step board playing
boards=$(e2e_log_count "Creating Board:")
sleep 3

# Paused: the list is on screen and the song's time stands still.
e2e_key p
e2e_step paused paused
held=$E2E_LAST_SHOT
sleep 2
e2e_shot still_paused
# The display's time left (top right) reads the same two seconds on.
clock_of() { convert "$1" -crop 90x24+1090+80 +repage "$2"; }
clock_of "$held" "$E2E_WORK/clock_a.png"
clock_of "$E2E_LAST_SHOT" "$E2E_WORK/clock_b.png"
changed=$(compare -metric AE -fuzz 8% "$E2E_WORK/clock_a.png" "$E2E_WORK/clock_b.png" null: 2>&1 | cut -d' ' -f1)
[ "${changed%.*}" -le 10 ] || e2e_fail "the song's time went on while it was paused ($changed pixels of its clock changed)"

# The pause list's pages, each opened from its row and left with Back, which brings
# the list back: the profile options (the fifth row), the song options, the
# achievements. Then up to Resume again.
page_shown() { ! e2e_is_pause_list "$1" && e2e_images_differ "$held" "$1" 3; }
e2e_walk_to 4 profile_options_row e2e_pause_row
e2e_key 1
e2e_step profile_options page_shown
e2e_key 2
e2e_step back_from_profile_options paused
e2e_walk_to 5 song_options_row e2e_pause_row
e2e_key 1
e2e_step song_options page_shown
e2e_key 2
e2e_step back_from_song_options paused
e2e_walk_to 6 achievements_row e2e_pause_row
e2e_key 1
e2e_step achievements page_shown
e2e_key 2
e2e_step back_from_achievements paused
e2e_walk_to 0 resume_row e2e_pause_row

# Resume: the list leaves, the count-down runs, then the song goes on: its time left
# reads other than it did while paused.
e2e_key 1
e2e_step count_down playing
clock_moved() {
  clock_of "$1" "$E2E_WORK/clock_c.png"
  local changed
  changed=$(compare -metric AE -fuzz 8% "$E2E_WORK/clock_b.png" "$E2E_WORK/clock_c.png" null: 2>&1 | cut -d' ' -f1)
  playing "$1" && [ "${changed%.*}" -gt 10 ]
}
e2e_step resumed clock_moved

# Restart: the song is built again from its start.
e2e_key p
e2e_step paused_again paused
e2e_walk_to 1 restart_row e2e_pause_row
e2e_key 1
rebuilt() { [ "$(e2e_log_count "Creating Board:")" -gt "$boards" ]; }
e2e_wait "the song built again" "$E2E_TIMEOUT" rebuilt
e2e_step restarted playing

# Quit to the menus: back to song select.
sleep 2
e2e_key p
e2e_step paused_to_quit paused
e2e_walk_to 2 quit_row e2e_pause_row
e2e_key 1
e2e_step song_select_again e2e_is_first_song
# A song left from its pause stores no result and is not counted as played.
[ "$(e2e_log_count "$song_dir/vl.dat")" = "$scores_saved" ] || e2e_fail "the quit song's result was stored"
[ "$(count_of)" = "$plays" ] || e2e_fail "the quit song was counted as played"
e2e_note "paused, resumed, restarted and quit"
