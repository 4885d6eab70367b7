#!/usr/bin/env bash
# A song played to its end by a person on the keyboard, and the way back:
# main menu -> song select -> the song -> player select -> join on the keyboard ->
# the song-load screen -> the song played (the green fret held, a strum on each run of
# notes) -> its end with the pass art and the hint of the song-end keys -> Confirm:
# song select -> Back: the main menu. The run folder's default profile is a player's
# own (not the guest), so the result is stored: its score file must hold it after.
# Before the song the player chooses, in the profile box, a profile the game cannot
# read: the alert names it and the player stays who they were, so the result is theirs,
# no nameless player's, and the unread file keeps its bytes.
#   played_song.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

# The player's profile, made the default one, and a short song beside the demo songs.
profile=Ada
"$fixture" profile "$E2E_RUN/profiles/$profile.dat" "$profile" || e2e_fail "writing the profile"
e2e_write_settings "$E2E_RUN/settings/config.ini" 'DEFAULTPROFILE = "profiles/%s.dat"\n' "$profile"
song_dir=$E2E_RUN/music/a_short_rehearsal
"$fixture" song "$song_dir" || e2e_fail "writing the short song"
rm -f "$E2E_RUN"/music/*/vl.dat
# Saved as UTF-8 by a text editor: the game reads profiles only as it writes them.
printf 'PLAYERNAME = "Kim"\nNECKSPEED = "44"\n' > "$E2E_RUN/profiles/Kim.dat"
cp "$E2E_RUN/profiles/Kim.dat" "$E2E_WORK/kim_before"
# Kim's row in the box: under the MIDI link and New Profile, the profiles by name.
kim_row=$(cd "$E2E_RUN/profiles" && ls -- *.dat | LC_ALL=C sort -f | grep -nx 'Kim.dat' | cut -d: -f1)
kim_row=$((kim_row + 1))

e2e_launch
e2e_wait_songs

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key p
e2e_walk_to "$kim_row" box_on_kim e2e_box_row
e2e_key 1
e2e_wait_log "Alert! Profile unreadable: Kim"
# The alert goes by itself, and the main menu is there under it.
alert_gone() { ! e2e_is "$1" 300 226 orange && ! e2e_is "$1" 980 226 orange && e2e_is_main_menu "$1"; }
e2e_step alert_gone alert_gone
e2e_key 1
e2e_step song_select e2e_is_first_song
e2e_key 1
e2e_step player_select e2e_is_player_select
e2e_key 1
e2e_step joined e2e_is_joined_box
# The keyboard starts on the drums; the guitar is two rows down (drums, bass, guitar,
# keys). Then instrument and skill.
e2e_key Down Down 1 1
e2e_shot ready
e2e_key 1
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load

# Confirm starts the song, played from one timeline of presses.
scores_saved=$(e2e_log_count "$song_dir/vl.dat")
e2e_play_short_song
e2e_shot played

# The song's end: the result is stored (the score file written again) and the pass
# art stands over the board: the orange top of its panel and its dark face where the
# bright lit ring of the background was.
saved_again() { e2e_log_has "" && [ "$(e2e_log_count "$song_dir/vl.dat")" -gt "$scores_saved" ]; }
e2e_wait "the song's result saved" "$E2E_TIMEOUT" saved_again
# The board fades out in the second after the end while the results over it stay: the
# red ring's rim (at full strength while the song plays) is gone, and nothing of the result box reaches down where the fret row was
# (no gold edge of its bands there). The hint in the pass panel reads at once (its
# brightest pixel near white).
board_gone() { local rgb; rgb=$(e2e_pixel "$1" 528 597) || return 1; set -- $rgb; ! { [ "$1" -ge 200 ] && [ "$2" -le 110 ]; }; }
no_box_below() {
  local gold
  gold=$(convert "$1" -crop 320x40+480+575 +repage -fx "(r>0.59 && g>0.39 && b<0.35)?1:0" -format "%[fx:mean*w*h]" info:) ||
    return 1
  awk -v g="$gold" 'BEGIN { exit !(g < 20) }'
}
hint_readable() {
  local top
  top=$(convert "$1" -crop 320x16+480+334 +repage -colorspace Gray -format "%[fx:maxima]" info:) || return 1
  awk -v m="$top" 'BEGIN { exit !(m >= 0.8) }'
}
passed() {
  e2e_is "$1" 640 249 orange && e2e_is "$1" 700 249 orange && e2e_is "$1" 440 340 dark && e2e_is "$1" 840 300 dark &&
    board_gone "$1" && no_box_below "$1" && hint_readable "$1"
}
e2e_step song_passed passed
[ "$(e2e_log_count "Creating Board:")" -eq 1 ] || e2e_fail "the song was built more than once"

# The score file holds the player's result: alone (1 player), on the guitar (2).
scores=$("$fixture" scores "$song_dir") || e2e_fail "the song's score file cannot be read"
e2e_note "stored results: $scores"
result=$(printf '%s\n' "$scores" | grep "^$profile,1,") || e2e_fail "no result of $profile in the score file"
[ "$(printf '%s\n' "$scores" | grep -vc "^$profile,")" -eq 0 ] || e2e_fail "a result of another player was stored"
cmp -s "$E2E_WORK/kim_before" "$E2E_RUN/profiles/Kim.dat" || e2e_fail "the unreadable profile was changed"
IFS=, read -r _ _ score _ percent _ instrument <<< "$result"
[ "$instrument" -eq 2 ] || e2e_fail "the result is not the guitar's: $result"
[ "$score" -ge 0 ] && [ "$percent" -ge 0 ] && [ "$percent" -le 100 ] || e2e_fail "a result out of range: $result"
e2e_note "the strums hit $((score / 25)) of the 4 runs"

# The end screen ignores presses for two seconds from the end. The pass art was drawn,
# so the end is behind us: once two seconds more have gone by, the lock is over however
# slow the machine. Confirm then leaves the song for song select.
sleep 2.5
e2e_key 1
e2e_step song_select_again e2e_is_first_song
grep -q '^count = 1' "$song_dir/song.ini" || e2e_fail "the song's play count was not raised to 1"
[ "$(e2e_log_count "Creating Board:")" -eq 1 ] || e2e_fail "Confirm started the song again"
# Back (the red fret, 2 on the keyboard) from song select reaches the main menu.
e2e_key 2
e2e_step main_menu_again e2e_is_main_menu
e2e_note "the played song passed"
