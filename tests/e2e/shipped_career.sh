#!/usr/bin/env bash
# The career the game ships, as a new player finds it: the Career row of the main menu
# lists it with its label; choosing it opens its saves, a new save on the guitar begun
# from the form opens the guitar's track of tiers, and the first song of the first
# tier (the guitar's easiest) is played to its end and its result, which the save then
# holds. The player only listens: the easy chart's misses do not empty the meter, and
# a career never plays with the assist. Choosing the career rewrites none of its tier
# files: they name the songs by their charts as they are.
#   shipped_career.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

career=$E2E_RUN/careers/first_tour
[ -f "$career/career.ini" ] || e2e_fail "the run folder ships no career ($career)"
[ "$(find "$E2E_RUN/careers" -name 'user_*.dat' | wc -l)" -eq 0 ] || e2e_fail "the shipped career holds saves"
rm -f "$E2E_RUN"/music/*/vl.dat
find "$career" -name 'tier_*.ini' -exec md5sum {} + | sort > "$E2E_WORK/tiers_before.txt"

e2e_launch
e2e_wait_songs
if ! e2e_log_has "Found 1 Career Folders"; then
  found=$(tr -d '\0' < "$E2E_LOG" | grep -F "Career Folders" | tr '\n' ' ')
  e2e_fail "the career list did not find the shipped career alone (log: ${found:-no scan}; folder: $(ls -A "$E2E_RUN/careers" | tr '\n' ' '))"
fi
e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"

# The Career row (the second): the career list with the shipped career's row lit, its
# song counts beside its name and its label (a road to a lit stage) under the list.
highlighted() { e2e_is "$1" 200 "$2" orange; }
label_shown() { e2e_region_varied "$1" 570 480 140 76 8 && e2e_is "$1" 640 522 lit; }
career_list() { highlighted "$1" 231 && e2e_region_varied "$1" 330 220 900 22 3 && label_shown "$1"; }
e2e_key Down 1
e2e_step career_list career_list
# Its saves: none yet, so the new-save row is chosen; Confirm opens the form.
e2e_key 1
saves_row() { highlighted "$1" 202; }
e2e_step career_saves saves_row
e2e_log_has "Missing Career Song" && e2e_fail "a shipped tier names a song that is not where it says"
e2e_key 1
e2e_walk_to 0 new_career_form e2e_career_form_row
# The instrument row (second): Confirm edits it, Down twice from the drums is the
# guitar, Confirm keeps it; then the last row begins the career.
e2e_walk_to 1 instrument_row e2e_career_form_row
e2e_key 1 Down Down 1
sleep 0.5
e2e_shot new_career_guitar
e2e_walk_to 3 begin_row e2e_career_form_row
e2e_key 1
e2e_wait "the new save" "$E2E_TIMEOUT" ls "$career"/user_*.dat
saves=$("$fixture" saves "$career")
e2e_note "saves: $saves"
printf '%s\n' "$saves" | grep -q '^[^,]*,2,' || e2e_fail "the new save is not on the guitar: $saves"

# The guitar's track: the first tier's row lit where song select shows its first entry;
# Down is the tier's first song, Confirm plays it.
track_row() { highlighted "$1" 301; }
e2e_step career_track track_row
e2e_key Down
sleep 0.5
e2e_shot first_song
first_song=$(iconv -f UTF-16LE -t UTF-8 "$career/guitar/tier_0.ini" | tr -d '\r' | sed -n 's/^song = "\(music\/[^/]*\)\/|.*/\1/p' | head -1)
[ -n "$first_song" ] || e2e_fail "the guitar's first tier names no song"
e2e_key 1
e2e_wait_log "Load Complete"
e2e_log_has "$first_song" || e2e_fail "the song loaded is not the tier's first ($first_song)"
e2e_step song_load e2e_is_song_load
e2e_key 1
e2e_step board e2e_is_board_or_song_end

# The song's end: the result panel over the board (its orange top, its dark face),
# and the save holds the song's result.
result() { e2e_is "$1" 640 249 orange && e2e_is "$1" 700 249 orange && e2e_is "$1" 440 340 dark; }
e2e_step song_result result
one_result() { "$fixture" saves "$career" | grep -q ',1$'; }
e2e_wait "the career result saved" "$E2E_TIMEOUT" one_result
# Past the end screen's two-second lock, Confirm returns to the track with the song
# just played still chosen (the row under the tier's), and Back to the saves, where
# the one just made is chosen (the second row).
sleep 2.5
e2e_key 1
song_row() { highlighted "$1" 329; }
e2e_step career_track_after song_row
e2e_key 2
save_row() { highlighted "$1" 225; }
e2e_step career_saves_after save_row

find "$career" -name 'tier_*.ini' -exec md5sum {} + | sort > "$E2E_WORK/tiers_after.txt"
cmp -s "$E2E_WORK/tiers_before.txt" "$E2E_WORK/tiers_after.txt" || e2e_fail "choosing the career rewrote its tier files"
e2e_note "the shipped career passed"
