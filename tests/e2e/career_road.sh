#!/usr/bin/env bash
# A new player's career, by a person on the keyboard: join on the main menu, open the
# profile box (P), make a new profile and type its name in the editor, then the career
# screen -> the career's saves -> a new career begun from the form -> the career's
# track -> its one song played to its end -> back on the track and on the saves, which
# now show the tier done. The profile file and the save file must hold all of it.
#   career_road.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_require_tools
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

song_dir=$E2E_RUN/music/a_short_rehearsal
career=$E2E_RUN/careers/rehearsal_road
"$fixture" song "$song_dir" || e2e_fail "writing the short song"
"$fixture" career "$career" "$song_dir" || e2e_fail "writing the career"
rm -f "$E2E_RUN"/music/*/vl.dat

e2e_start_x
e2e_start_game
e2e_wait_log "Loading: Complete"
e2e_step main_menu e2e_is_main_menu

# Join, then the profile box: its new-profile row writes "No Name" and opens the editor.
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key p
sleep 1
e2e_shot profile_box
e2e_key Up Up Up Up Down 1
# The editor's panel over the main menu: its orange top edge across the middle.
editor_open() { e2e_is "$1" 640 147 orange && e2e_is "$1" 400 147 orange; }
e2e_step editor editor_open
[ -f "$E2E_RUN/profiles/No Name.dat" ] || e2e_fail "the new profile was not written"
# The name row: type over the name, Enter keeps it, Back writes the profile under it.
e2e_key 1
e2e_key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 150 "rita"
sleep 0.5
e2e_shot name_typed
e2e_key Return
sleep 0.5
e2e_key 2
e2e_wait "the renamed profile" "$E2E_TIMEOUT" test -f "$E2E_RUN/profiles/rita.dat"
[ -f "$E2E_RUN/profiles/No Name.dat" ] && e2e_fail "the old profile file was left behind"
sleep 1
e2e_shot profile_saved

# The new profile's achievements before any song: main menu -> extras (the sixth row)
# -> achievements (its first row), then back to the main menu.
e2e_key Down Down Down Down Down 1
sleep 1
e2e_key 1
sleep 1
e2e_shot achievements_before
e2e_key 2
sleep 0.5
e2e_key 2
sleep 1

# The career row (four up from extras), the career, a new career from its form.
e2e_key Up Up Up Up 1
# A list's highlighted row: the career, then the first row of its saves.
highlighted() { e2e_is "$1" 200 "$2" orange; }
career_row() { highlighted "$1" 216; }
e2e_step career career_row
e2e_key 1
saves_row() { highlighted "$1" 202; }
e2e_step career_saves saves_row
e2e_key 1
sleep 1
e2e_shot new_career_form
e2e_key Down Down Down 1
e2e_wait "the new save" "$E2E_TIMEOUT" ls "$career"/user_*.dat
# The career's track: its tier's row highlighted where song select shows its first entry.
track_row() { highlighted "$1" 301; }
e2e_step career_track track_row
"$fixture" saves "$career"

# The tier's row plays its song.
e2e_key 1
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load
play=$E2E_WORK/play.xdo
{
  echo "keydown 1"; echo "sleep 0.15"; echo "keyup 1"
  echo "sleep 1.85"; echo "keydown 1"
  echo "sleep 1.96"; echo "keydown Return"; echo "sleep 0.08"; echo "keyup Return"
  for run in 2 3 4; do
    echo "sleep 2.42"; echo "keydown Return"; echo "sleep 0.08"; echo "keyup Return"
  done
  echo "sleep 1.0"; echo "keyup 1"
} > "$play"
xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
xdotool - < "$play" &
player=$!
e2e_step board e2e_is_board
wait "$player" || e2e_fail "xdotool could not play the song"
saved() { "$fixture" saves "$career" | grep -q '^,2,0,100,\|,100,'; }
e2e_wait "the career result saved" "$E2E_TIMEOUT" saved
sleep 3
e2e_shot song_passed
e2e_key 1
e2e_step career_track_after track_row
e2e_key 2
# Back on the saves, the one just played is still chosen (the second row).
save_row() { highlighted "$1" 225; }
e2e_step career_saves_after save_row
"$fixture" saves "$career" | grep -q ',2,0,100,' || e2e_fail "the save does not show the tier done"

# The select button (Esc) asks before a save is deleted; Back keeps it, the question
# goes and the save stays.
e2e_key Escape
question() { e2e_region_varied "$1" 420 300 440 120 4; }
e2e_step delete_question question
e2e_key 2
e2e_step save_kept save_row
ls "$career"/user_*.dat > /dev/null 2>&1 || e2e_fail "Back deleted the save"

# The achievements again, after the song: the screen lists the player's achievements
# with the first row under the cursor.
e2e_key 2
sleep 0.5
e2e_key 2
sleep 1
e2e_key Down Down Down Down 1
sleep 1
e2e_key 1
achievements() { highlighted "$1" 188; }
e2e_step achievements_after achievements
e2e_note "the career road passed"
