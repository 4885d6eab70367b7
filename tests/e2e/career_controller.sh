#!/usr/bin/env bash
# A drums career chosen with the wrong controller: the keyboard begins a new save on a
# career whose only track is the drums, then a guitar (a scripted pad of the guitar
# kind, VELORIN_PAD_SCRIPT) joins and chooses the track's tier. The game says the
# controller cannot play it and starts nothing; the guitar's Back takes the message
# away. Then a drum kit (a scripted pad of the drums kind) joins and chooses the same
# tier: its song loads and plays on the drum kit's board to its result, which the save
# then holds.
#   career_controller.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

song_dir=$E2E_RUN/music/a_short_rehearsal
career=$E2E_RUN/careers/rehearsal_road
rm -rf "$E2E_RUN/careers"
# The short song of one tap note (8 s), with a drums part among its parts.
"$fixture" tap "$song_dir" || e2e_fail "writing the short song"
"$fixture" career "$career" "$song_dir" drums || e2e_fail "writing the career"
rm -f "$E2E_RUN"/music/*/vl.dat

# Pad 0 a guitar, pad 1 a drum kit.
pads=$E2E_WORK/pads.txt
printf 'pad 6\npad 8\n' > "$pads"
export VELORIN_PAD_SCRIPT=$pads
# pad_press <pad> <button>: held long enough for a frame of the menus to see it.
pad_press() {
  echo "press $1 $2" >> "$pads"
  sleep 0.15
  echo "release $1 $2" >> "$pads"
  sleep 0.25
}

e2e_launch
e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"

# The Career row (the second), the career's saves, the new save's form; its last row
# begins the career on the one track there is, the drums.
highlighted() { e2e_is "$1" 320 "$2" orange; }
career_row() { e2e_is "$1" 280 231 orange; }
e2e_main_menu_to 1 career_main_row
e2e_key 1
e2e_step career career_row
e2e_key 1
saves_row() { highlighted "$1" 202; }
e2e_step career_saves saves_row
e2e_key 1
e2e_walk_to 0 new_career_form e2e_career_form_row
e2e_walk_to 3 begin_row e2e_career_form_row
e2e_key 1
e2e_wait "the new save" "$E2E_TIMEOUT" ls "$career"/user_*.dat
saves=$("$fixture" saves "$career")
e2e_note "saves: $saves"
printf '%s\n' "$saves" | grep -q '^[^,]*,0,' || e2e_fail "the new save is not on the drums: $saves"
# The drums' track, its tier's row lit where song select shows its first entry (probed
# left of where the message box stands).
track_row() { e2e_is "$1" 200 301 orange; }
e2e_step career_track track_row

# The guitar joins (its first green), then chooses the tier (its second).
pad_press 0 a
e2e_wait_log "XInput Basic Guitar Detected Successfully"
sleep 0.5
pad_press 0 a
# The message box over the track: the orange top edge of its panel across the list.
message() { track_row "$1" && e2e_is "$1" 400 225 orange && e2e_is "$1" 900 225 orange; }
e2e_step guitar_refused message
# Nothing starts: the screen stays on the message and no level is set up.
sleep 3
e2e_step guitar_still_refused message
[ "$(e2e_log_count "Setup Level Start")" -eq 0 ] || e2e_fail "a song started on the guitar in a drums career"
# The guitar's Back (red) takes the message away; the track is as it was.
pad_press 0 b
cleared() { track_row "$1" && ! e2e_is "$1" 400 225 orange && ! e2e_is "$1" 900 225 orange; }
e2e_step message_cleared cleared
[ "$(e2e_log_count "Setup Level Start")" -eq 0 ] || e2e_fail "Back started the song"

# The drum kit joins and chooses the same tier: its song loads, and its green starts it.
pad_press 1 a
e2e_wait_log "Lane Drums Detected Successfully"
sleep 0.5
pad_press 1 a
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load
pad_press 1 a
e2e_step board e2e_is_board_or_song_end
# The song's end: the result panel over the board, and the save holds the result.
result() { e2e_is "$1" 640 249 orange && e2e_is "$1" 700 249 orange && e2e_is "$1" 440 340 dark; }
e2e_step song_result result
one_result() { "$fixture" saves "$career" | grep -q ',1$'; }
e2e_wait "the career result saved" "$E2E_TIMEOUT" one_result
e2e_note "saves: $("$fixture" saves "$career")"
e2e_note "the guitar was refused the drums career and the drum kit played it"
