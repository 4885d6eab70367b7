#!/usr/bin/env bash
# A demo song left from its pause list, both ways, by a person on the keyboard, with the
# menu music on (as it is by default): Quit to the menus brings song select back (the
# jukebox the song's start paused is resumed there once: the level's and the menus'
# unit tests hear it through their services); a second song paused and left by Exit
# Game (the list's last row) ends the program by itself, with status 0, as the main
# menu's quit does.
#   exit_from_pause.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
rm -f "$E2E_RUN"/music/*/vl.dat
# Nobody plays the songs: with the no-fail mode neither can fail before its pause,
# however slow a busy machine makes the steps up to it.
e2e_write_settings "$E2E_RUN/settings/config.ini" 'NOFAILMODE = "1"\n'

e2e_launch

# From player select with the keyboard joined (its box on the left): the box ready,
# the song loaded and started, its board on screen.
play_first_song() {
  e2e_key 1 1 1
  e2e_wait_log "Load Complete"
  e2e_step "song_load_$1" e2e_is_song_load
  e2e_key 1
  e2e_step "board_$1" e2e_is_playing
  sleep 2
}

e2e_quickplay_to_player_select
e2e_key 1
e2e_step joined e2e_is_joined_box
play_first_song 1

# Quit to the menus: song select again.
e2e_key p
e2e_step paused e2e_is_pause_list
e2e_walk_to 2 quit_row e2e_pause_row
e2e_key 1
e2e_step song_select_again e2e_is_first_song

# The same song again (player select starts over: the player joins its box again), then
# Exit Game from the pause.
e2e_key 1
e2e_step player_select_again e2e_is_player_select
e2e_key 1
e2e_step joined_again e2e_is_joined_box
play_first_song 2
e2e_key p
e2e_step paused_again e2e_is_pause_list
e2e_walk_to 7 exit_row e2e_pause_row
e2e_key 1
start=$SECONDS
e2e_wait_exit "Exit Game did not end the program"
[ "$E2E_GAME_RC" -eq 0 ] || e2e_fail "Exit Game ended the program with status $E2E_GAME_RC"
if grep -q "terminate called" "$E2E_WORK/stderr.txt"; then e2e_fail "std::terminate at exit: $(grep terminate "$E2E_WORK/stderr.txt")"; fi
e2e_note "Exit Game ended the program in $((SECONDS - start)) s with status 0"
