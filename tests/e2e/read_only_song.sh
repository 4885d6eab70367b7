#!/usr/bin/env bash
# A new song (no score file yet) in a song folder the game may not write (its mode has
# no write bit: the game's files refuse such a folder whoever runs it, root too), played
# by a person on the keyboard: main menu -> song select -> the song -> player select.
# Choosing it reads its chart for the parts it offers and cannot save them: the game
# says so in its alert, once, and the parts are offered all the same: the keyboard
# joins, chooses and plays the song to its result, whose last line says the result was
# not saved. Nothing appears in the folder.
#   read_only_song.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

# The player's own profile (so the result is one the game would store) and the short
# song, first in the list, in a folder that cannot be written and has no score file.
profile=Ada
"$fixture" profile "$E2E_RUN/profiles/$profile.dat" "$profile" || e2e_fail "writing the profile"
e2e_write_settings "$E2E_RUN/settings/config.ini" 'DEFAULTPROFILE = "profiles/%s.dat"\n' "$profile"
song_dir=$E2E_RUN/music/a_short_rehearsal
"$fixture" song "$song_dir" || e2e_fail "writing the short song"
rm -f "$song_dir/vl.dat"
ls -a "$song_dir" > "$E2E_WORK/song_before.txt"
chmod a-w "$song_dir"
trap 'chmod u+w "$song_dir"; e2e_cleanup' EXIT

e2e_launch
e2e_wait_songs

alert_text="Folder is read-only, nothing is saved in it: music/a_short_rehearsal"
e2e_quickplay_to_player_select
e2e_wait_log "Alert! $alert_text"
[ "$(e2e_log_count "Alert! $alert_text")" -eq 1 ] || e2e_fail "the failed save was said more than once"
# The box joins and offers the song's parts; the keyboard starts on the drums, the
# guitar is two rows down (drums, bass, guitar, keys).
e2e_key 1
e2e_step joined e2e_is_joined_box
e2e_key Down Down 1 1
e2e_shot ready
e2e_key 1
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load

saves_failed=$(e2e_log_count "Could NOT Open/Find:")

# The song played as played_song.sh plays it: confirm, the green fret held, a strum on
# the centre of each run of notes, from one xdotool timeline.
e2e_play_short_song

# The song's end: the result is given (the pass art over the board: the orange top of
# its panel and its dark face), though it cannot be stored.
passed() { e2e_is "$1" 640 249 orange && e2e_is "$1" 700 249 orange && e2e_is "$1" 440 340 dark && e2e_is "$1" 840 300 dark; }
e2e_step song_passed passed
# The result was written for the folder, and the save failed as the folder is read-only.
result_tried() { e2e_log_has "" && [ "$(e2e_log_count "Could NOT Open/Find:")" -gt "$saves_failed" ]; }
e2e_wait "the result's save" "$E2E_TIMEOUT" result_tried
# The result's last line says so ("No score saved: write failed"), not "New High Score":
# its gold letters (y 547 to 560) reach out to both sides of the box, where the shorter
# praise, centred on x 640, leaves the band empty.
gold_at() {
  local gold
  gold=$(convert "$2" -crop "25x14+$1+547" +repage -fx "(r>b+0.16 && r>0.27)?1:0" -format "%[fx:mean*w*h]" info:)
  awk -v g="$gold" 'BEGIN { exit !(g >= 8) }'
}
not_saved_line() { gold_at 560 "$1" && gold_at 695 "$1"; }
e2e_step result_not_saved not_saved_line
ls -a "$song_dir" | cmp -s - "$E2E_WORK/song_before.txt" || e2e_fail "a file appeared in the read-only song folder"
e2e_note "the new song in a read-only folder played to its result"
# One play, one alert: the song's load and its result saved into the same folder and
# failed alike, and the player, told at the choice, is not told again.
said=$(e2e_log_count "Alert! $alert_text")
[ "$said" -eq 1 ] || e2e_fail "the read-only folder was said $said times in one play"
