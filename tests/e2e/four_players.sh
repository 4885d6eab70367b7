#!/usr/bin/env bash
# Four players on one song: the keyboard and three scripted game pads join at player
# select (the pads through the input layer's test script, VELORIN_PAD_SCRIPT), each
# chooses and readies, the song is played by all four (their profile has the game's
# flawless assist), and when the streaks reach 50 the streak alert stands at each
# player's own board. The song's part is the real keys', a chord of fifty keys every
# two seconds: each chord is judged in one frame, so one chord hit is a streak of 50,
# and a frame longer than the hit window (a busy machine's) costs that chord alone.
#   four_players.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"
# The chord song alone in the song list.
rm -rf "$E2E_RUN"/music/*
"$fixture" chords "$E2E_RUN/music/chord_of_fifty" || e2e_fail "writing the chord song"

# Every player joins on the guest profile: its keys are played by the assist.
"$fixture" profile "$E2E_RUN/profiles/Guest.dat" Guest assisted || e2e_fail "writing the profile"
pads=$E2E_WORK/pads.txt
printf 'pad 1\npad 1\npad 1\n' > "$pads"
export VELORIN_PAD_SCRIPT=$pads
# pad_press <pad> <button>: held long enough for a frame of the menus to see it.
pad_press() {
  echo "press $1 $2" >> "$pads"
  sleep 0.15
  echo "release $1 $2" >> "$pads"
  sleep 0.25
}

e2e_launch

three_pads()   { [ "$(e2e_log_count "XInput Gamepad Detected Successfully")" -ge 3 ]; }

e2e_quickplay_to_player_select
# The keyboard takes a box, then each pad: its first green (A) joins it to the game,
# as the keyboard's first press did at the main menu, its second takes a box.
e2e_key 1
for pad in 0 1 2; do pad_press $pad a; done
e2e_wait "the three scripted pads identified" "$E2E_TIMEOUT" three_pads
for pad in 0 1 2; do pad_press $pad a; done
# Four players: the free box with its lit join prompt has moved to the fifth place.
four_joined()  { e2e_is "$1" 1078 374 orange && ! e2e_is "$1" 890 374 orange; }
e2e_step four_joined four_joined
# Each pad takes the real keys (the song's one part) and the offered skill, which readies
# it; then the keyboard.
for pad in 0 1 2; do pad_press $pad a; pad_press $pad a; done
e2e_shot pads_ready
e2e_key 1 1 1
e2e_wait_log "Load Complete"
e2e_step song_load e2e_is_song_load
e2e_key 1
# The four boards: the keyboards of their real keys along the foot of the screen.
keys_boards() { e2e_region_varied "$1" 20 670 1240 40 20; }
e2e_step board keys_boards

# The streak alert ("50 note streak!", then 100) pops up over each board at once, as
# the four assisted players hit the same chords in the same frames: in one frame, the
# alert's gold number stands where each board's alert belongs (the blue backdrop has no
# such colour).
gold_at() {
  local share
  share=$(convert "$1" -crop 40x24+"$2"+276 +repage -fx "(r>b+0.02)?1:0" -format "%[fx:mean]" info:) || return 1
  awk -v s="$share" 'BEGIN { exit !(s >= 0.05) }'
}
alerts_at_each_board() { gold_at "$1" 98 && gold_at "$1" 415 && gold_at "$1" 730 && gold_at "$1" 1048; }
e2e_step alerts_at_each_board alerts_at_each_board
# Between the boards and the middle of the screen there is no alert.
! gold_at "$E2E_LAST_SHOT" 256 && ! gold_at "$E2E_LAST_SHOT" 890 || e2e_fail "an alert stands between the boards"
e2e_note "four players joined and each board showed its streak alert"
