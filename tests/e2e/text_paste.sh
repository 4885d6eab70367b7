#!/usr/bin/env bash
# Copy and paste in a typed field with the chord pressed and let go at once, as a quick
# hand does (all four key events reach the game within one frame): song select ->
# search -> "River" typed with a quick Shift, copied with Ctrl+C, rubbed out, pasted
# back with Ctrl+V; the song found is the one the game then loads. A modifier read
# after the frame's events were all taken in would be up again by then, and each chord
# would type its letter instead ("rv" finds no song).
#   text_paste.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
e2e_launch
e2e_wait_songs

# A chord whose four key events go out back to back.
chord() {
  xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
  xdotool key --delay 0 "$1"
  sleep 0.25
}

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key 1
e2e_step song_select e2e_is_first_song
# Keys of the default keyboard layout: 5 orange (search), Esc the select button (typing
# on and off), 1 green (confirm).
e2e_key 5
sleep 1
e2e_key Escape
chord shift+r
e2e_key i v e r
sleep 0.5
e2e_shot typed
chord ctrl+c
e2e_key BackSpace BackSpace BackSpace BackSpace BackSpace
sleep 0.5
e2e_shot rubbed_out
chord ctrl+v
sleep 0.5
e2e_shot pasted
e2e_key Return
sleep 0.5
e2e_key 1
e2e_step player_select e2e_is_player_select
e2e_key 1
e2e_step joined e2e_is_joined_box
e2e_key 1 1 1
e2e_wait_log "Load Complete"
e2e_log_has "slow_river_waltz" || e2e_fail "the song loaded was not the one the pasted text finds"
e2e_note "text paste passed"
