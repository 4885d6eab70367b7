#!/usr/bin/env bash
# A new player's career, by a person on the keyboard: join on the main menu, open the
# profile box (P), make a new profile and type its name in the editor, then the career
# screen -> the career's saves -> a new career on hard begun from the form -> the
# career's track -> its one song (one note) played to its end without a miss (again, if a
# busy machine's long frame made it miss) -> back on the track
# and on the saves, which now show the tier done. The achievements, empty before the
# song, then list "Step to Perfection" (passed on hard with every note hit) as earned.
# The profile file and the save file must hold all of it.
#   career_road.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

song_dir=$E2E_RUN/music/a_short_rehearsal
career=$E2E_RUN/careers/rehearsal_road
# The career of this run is the only one in the list (shipped_career.sh plays the
# career the game ships).
rm -rf "$E2E_RUN/careers"
# A song of one tap note: one judgement decides whether every note was hit (see the fixture).
"$fixture" tap "$song_dir" || e2e_fail "writing the short song"
"$fixture" career "$career" "$song_dir" || e2e_fail "writing the career"
rm -f "$E2E_RUN"/music/*/vl.dat

e2e_launch
e2e_step main_menu e2e_is_main_menu

# Join, then the profile box: its new-profile row writes "No Name" and opens the editor.
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key p
e2e_walk_to 1 profile_box e2e_box_row
e2e_key 1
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
# The box is there again over the main menu, on the new profile's options: P closes it.
box_open() { e2e_is "$1" 640 131 orange; }
e2e_step profile_saved box_open
e2e_key p
box_closed() { ! box_open "$1" && e2e_is_main_menu "$1"; }
e2e_step box_closed box_closed

# The new profile's achievements before any song: main menu -> extras (the sixth row)
# -> achievements (its first row), then back to the main menu. Each key waits for the
# screen it is meant for: a key that reached the main menu a row too low would quit.
e2e_main_menu_to 5 extras_row
e2e_key 1
e2e_walk_to 0 extras e2e_extras_row
e2e_key 1
# The list's eighth row is "Step to Perfection"; its status reads "Locked" or
# "Unlocked". The status's drawn width is measured against that of the second row
# ("Cat Out of the Bag", which a song on the keyboard cannot earn, so it stays
# "Locked"): the same while locked, wider once unlocked, whatever the background behind
# the list. The cursor's bar is probed right of the names, which reach about x 460.
status_width() {
  convert "$1" -crop 120x18+880+$(($2 - 7)) +repage -colorspace Gray -threshold 50% -trim -format "%w" info:
}
row7_vs_row1() { echo $(($(status_width "$1" 348) - $(status_width "$1" 211))); }
row7_locked() { e2e_is "$1" 590 188 orange && [ "$(row7_vs_row1 "$1")" -ge -2 ] && [ "$(row7_vs_row1 "$1")" -le 2 ]; }
row7_unlocked() { e2e_is "$1" 590 188 orange && [ "$(row7_vs_row1 "$1")" -gt 6 ]; }
e2e_step achievements_before row7_locked
[ -z "$("$fixture" achievements "$E2E_RUN/profiles/rita.dat")" ] || e2e_fail "a new profile already holds achievements"
e2e_key 2
e2e_walk_to 0 extras_again e2e_extras_row
e2e_key 2

# The career row (four up from extras), the career, a new career from its form.
e2e_main_menu_to 1 career_main_row
e2e_key 1
# A list's highlighted row (its bar right of the name): the first row of the career's
# saves, then its track. The career list's bar ends left of its fifteen instrument columns.
highlighted() { e2e_is "$1" 320 "$2" orange; }
career_row() { e2e_is "$1" 280 231 orange; }
e2e_step career career_row
e2e_key 1
saves_row() { highlighted "$1" 202; }
e2e_step career_saves saves_row
e2e_key 1
e2e_walk_to 0 new_career_form e2e_career_form_row
# The skill row (third): Confirm edits it, Down twice from easy is hard, Confirm keeps
# it; then the last row begins the career.
e2e_walk_to 2 skill_row e2e_career_form_row
e2e_key 1 Down Down 1
sleep 0.5
e2e_shot new_career_hard
e2e_walk_to 3 begin_row e2e_career_form_row
e2e_key 1
e2e_wait "the new save" "$E2E_TIMEOUT" ls "$career"/user_*.dat
# The career's track: its tier's row highlighted where song select shows its first entry.
track_row() { highlighted "$1" 301; }
e2e_step career_track track_row
"$fixture" saves "$career"

# The tier's row plays its song. Confirm starts the song: its clock starts with the
# frame that reads the press. Then, around the song's one tap note (at 4 s), a burst of
# presses of the green fret, one every 50 ms from 0.4 s before the note to 2 s after
# it. A press is judged at the song time of the frame that reads it, so the note is hit
# when a frame falls inside its hit window (85 ms either side) during the burst; the
# burst absorbs a lag of the X server and game (the song's clock starting late) up to
# 2 s, and the presses that find no note cost nothing. The burst is one xdotool process started at its time measured
# from the Confirm press (xdotool's own pauses between commands would add up).
# A frame longer than the window (a busy machine's) can step over the note: then that
# play was not perfect and the tier's song is played again, until one play hits the
# note; the outcome waits on the profile's achievement, not on the frame rate.
burst=$E2E_WORK/burst.xdo
for tap in $(seq 48); do
  echo "keydown --delay 0 1"; echo "sleep 0.025"; echo "keyup --delay 0 1"; echo "sleep 0.025"
done > "$burst"
wait_until() { sleep "$(awk -v at="$1" -v now="$(date +%s.%N)" 'BEGIN { d = at - now; print (d > 0 ? d : 0) }')"; }
play_song() {
  local t0
  t0=$(date +%s.%N)
  xdotool keydown --delay 0 1; sleep 0.15; xdotool keyup --delay 0 1
  wait_until "$(awk -v t="$t0" 'BEGIN { printf "%.3f", t + 4 - 0.4 }')"
  xdotool - < "$burst"
}
saved() { "$fixture" saves "$career" | grep -q ',2,2,100,'; }
# The song's end: the result panel over the board (its orange top, its dark face).
result() { e2e_is "$1" 640 249 orange && e2e_is "$1" 700 249 orange && e2e_is "$1" 440 340 dark; }
perfect() { "$fixture" achievements "$E2E_RUN/profiles/rita.dat" | grep -qx 7; }
plays=0
while :; do
  plays=$((plays + 1))
  e2e_key 1
  loaded() { [ "$(e2e_log_count "Load Complete")" -ge "$plays" ]; }
  e2e_wait "the song loaded (play $plays)" "$E2E_TIMEOUT" loaded
  e2e_step "song_load_$plays" e2e_is_song_load
  xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
  play_song &
  player=$!
  e2e_step "board_$plays" e2e_is_board_or_song_end
  wait "$player" || e2e_fail "xdotool could not play the song"
  e2e_wait "the career result saved" "$E2E_TIMEOUT" saved
  e2e_step "song_passed_$plays" result
  # The award is saved in the frame the song passes, before its panel is drawn.
  perfect && break
  [ "$plays" -lt 6 ] || e2e_fail "six plays of the song on hard each missed its one note"
  e2e_note "play $plays missed the note (a frame stepped over its hit window): the song again"
  # Past the end screen's two-second lock, Confirm returns to the track.
  sleep 2.5
  e2e_key 1
  e2e_step "career_track_after_$plays" track_row
done
sleep 2.5
e2e_key 1
e2e_step career_track_after track_row
e2e_key 2
# Back on the saves, the one just played is still chosen (the second row).
save_row() { highlighted "$1" 225; }
e2e_step career_saves_after save_row
"$fixture" saves "$career" | grep -q ',2,2,100,' || e2e_fail "the save does not show the tier done on hard"
# Every note hit on hard: the profile holds "Step to Perfection" (achievement 7).
earned=$("$fixture" achievements "$E2E_RUN/profiles/rita.dat") || e2e_fail "the profile cannot be read"
e2e_note "achievements earned: $(echo $earned)"
printf '%s\n' "$earned" | grep -qx 7 || e2e_fail "the song on hard without a miss did not earn Step to Perfection"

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
e2e_step career_again career_row
e2e_key 2
e2e_main_menu_to 5 extras_row_after
e2e_key 1
e2e_walk_to 0 extras_after e2e_extras_row
e2e_key 1
e2e_step achievements_after row7_unlocked
e2e_note "the career road passed"
