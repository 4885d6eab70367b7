#!/usr/bin/env bash
# A song folder and "/p" on the command line: the game opens the song list at that
# song, which takes it as chosen: the player select says Practice, and the song, played
# with the keyboard, is practised: the practice read-out over the board, as the main
# menu's Practice row gives it.
#   practice_command_line.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
rm -f "$E2E_RUN"/music/*/vl.dat
song=$(find "$E2E_RUN/music" -mindepth 1 -maxdepth 1 -type d | sort | head -1)
[ -n "$song" ] || e2e_fail "no song in the run folder's music folder"

e2e_start_x
e2e_start_game "$song" /p
e2e_wait_log "Loading: Complete"
e2e_read_its_files

# The practice read-out's panel at the right edge, over the board.
practising() { e2e_is_board "$1" && e2e_is "$1" 1100 110 orange; }

e2e_step player_select e2e_is_player_select
# The keyboard's first press joins it to the menus, the second the player's box.
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key 1
e2e_step joined e2e_is_joined_box
e2e_key 1 1 1
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load
e2e_key 1
e2e_step board practising
e2e_note "the song given with /p is practised"

# A folder that is not there opens the song list all the same, at its parent's songs
# with nothing chosen; Back leads to the main menu.
e2e_stop_game
e2e_start_game "$E2E_RUN/music/No Such Song" /p
e2e_wait_log "Loading: Complete"
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_step missing_folder_song_list e2e_is_first_song
e2e_key 2
e2e_step missing_folder_main_menu e2e_is_main_menu
e2e_note "a folder that is not there opens the song list at its parent"
