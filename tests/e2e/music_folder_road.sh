#!/usr/bin/env bash
# The music folder changed as a person changes it: song select shows the demo
# songs; main menu -> options -> the Music Folder row opens the folder browser at the
# music folder; Back goes up to the run folder, Down moves onto a second folder that
# holds one of the songs, Confirm goes into it and the select row chooses it; leaving
# the options rescans, song select now lists that one song, and the search finds it by
# a word of its name. The folder is in config.ini. Then a change that reloads the
# themes is applied: the theme's fonts are loaded again and the menus drawn with them.
#   music_folder_road.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"

# A second music folder beside the first, with one of the demo songs in it.
first_song_folder=$(find "$E2E_RUN/music" -name song.ini -printf '%h\n' | LC_ALL=C sort | head -1)
[ -n "$first_song_folder" ] || e2e_fail "no demo song in $E2E_RUN/music"
mkdir -p "$E2E_RUN/more_music"
cp -r "$first_song_folder" "$E2E_RUN/more_music/"

e2e_launch
e2e_wait_songs

# Song select: the first song highlighted; with the demo songs the third row holds text,
# with one it is the empty background.
third_row_filled() { e2e_region_varied "$1" 60 350 400 16 3; }
three_songs()   { e2e_is_first_song "$1" && third_row_filled "$1"; }
one_song()      { e2e_is_first_song "$1" && ! third_row_filled "$1"; }
# The options as options_road.sh finds them: the row under the cursor lit, rows 24
# pixels apart from y 145.
options_row()   { e2e_is "$1" 420 $((145 + 24 * $2)) orange; }
options_top()   { options_row "$1" 0; }
music_row()     { options_row "$1" 4; }
# The browser: its panel over the middle and the setting rows gone from the left.
browser_open()  { e2e_region_varied "$1" 500 200 280 300 4 && ! e2e_is "$1" 420 145 orange; }

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key 1
e2e_step songs_before three_songs
e2e_key 2
e2e_step back_to_main e2e_is_main_menu
e2e_main_menu_to 4 options_main_row
e2e_key 1
e2e_step options options_top
e2e_key Down Down Down Down
e2e_step music_folder_row music_row
e2e_key 1
e2e_step browser_at_music browser_open

# Back: up to the run folder, the folder left ("music") under the cursor. The rows are
# the two labels, then the run folder's sub-folders in name order, letter case aside.
e2e_key 2
sleep 0.5
e2e_shot browser_run_folder
folders=$(cd "$E2E_RUN" && for d in */ .*/; do d=${d%/}; case "$d" in .|..|'.*') ;; *) echo "$d" ;; esac; done |
          LC_ALL=C sort -f)
music_at=$(echo "$folders" | grep -nx music | cut -d: -f1)
more_at=$(echo "$folders" | grep -nx more_music | cut -d: -f1)
[ -n "$music_at" ] && [ -n "$more_at" ] || e2e_fail "run folder listing: $folders"
steps=$((music_at - more_at))
if [ "$steps" -gt 0 ]; then for _ in $(seq "$steps"); do e2e_key Up; done
else for _ in $(seq $((-steps))); do e2e_key Down; done; fi
e2e_key 1
sleep 0.5
e2e_shot browser_in_more_music
# Row 0 of the folder shown: "[Select Current Folder]".
e2e_key 1
e2e_step music_folder_chosen music_row
[ "$(e2e_setting_value MUSICPATH)" != "$E2E_RUN/more_music/" ] || e2e_fail "saved before leaving the options"

# Leaving the options saves and applies: the new folder is scanned.
e2e_key 2
e2e_wait_log "Scanning Song Folder:$E2E_RUN/more_music/"
e2e_wait_log "Gathered 1 Songs"
e2e_step applied e2e_is_main_on_options
cp "$E2E_RUN/settings/config.ini" "$E2E_OUT/config.ini" 2>/dev/null
[ "$(e2e_setting_value MUSICPATH)" = "$E2E_RUN/more_music/" ] || e2e_fail "MUSICPATH in config.ini: $(e2e_setting_value MUSICPATH)"

e2e_key Up Up Up Up
e2e_step main_again e2e_is_main_menu
e2e_key 1
e2e_step songs_after one_song

# The new folder's song is found by a word of its name: the rescan read its
# "song.ini". The search, typing on, the word, Enter; confirm takes the hit to player
# select, and Back from there returns to song select.
song_name=$(sed -n 's/^name = //p' "$first_song_folder/song.ini" | tr -d '\r')
word=$(printf '%s\n' "$song_name" | awk '{ print tolower($NF) }')
[[ "$word" =~ ^[a-z]+$ ]] || e2e_fail "no plain word ends the song's name: $song_name"
e2e_key 5
sleep 1
e2e_key Escape $(printf '%s' "$word" | sed 's/./& /g') Return
sleep 1
e2e_shot search_by_name
e2e_key 1
e2e_step found_by_name e2e_is_player_select
e2e_key 2
e2e_step songs_after_search one_song

# A change that needs the themes read again (the menu video backgrounds) is applied
# without a restart: the theme's fonts are loaded again with the documents, and the
# menus are drawn with them.
theme_fonts() { e2e_log_count "Loading Font themes/default/dynamic/fonts/"; }
fonts_before=$(theme_fonts)
e2e_key 2
e2e_step main_from_songs e2e_is_main_menu
e2e_main_menu_to 4 options_main_row_again
e2e_key 1
e2e_step options_at_music_row music_row
e2e_key Down Down Down Down Down Down 1 Down 1
sleep 0.5
e2e_shot menu_videos_changed
[ "$(e2e_setting_value MENUVIDEOBG)" = FALSE ] || e2e_fail "MENUVIDEOBG saved before leaving: $(e2e_setting_value MENUVIDEOBG)"
e2e_key 2
e2e_step reapplied e2e_is_main_on_options
[ "$(e2e_setting_value MENUVIDEOBG)" = TRUE ] || e2e_fail "MENUVIDEOBG in config.ini: $(e2e_setting_value MENUVIDEOBG)"
[ "$(theme_fonts)" -gt "$fonts_before" ] || e2e_fail "the theme's fonts were not loaded again ($fonts_before before)"
e2e_log_has "Font Load Failed!" && e2e_fail "the fonts failed to load again"
e2e_note "music folder road passed"
