#!/usr/bin/env bash
# The keyboard player's profile box over the main menu, by key presses as a person
# would: P opens it on the profile list with the accent cursor on the player's own
# profile; Up and Down move that cursor from row to row; the New Profile row opens the
# profile editor over the box; a name typed there and Back close the editor, and the
# box is there again on the new profile's options, then on the profile list with the
# new profile in it. A profile whose name was edited by hand to "../x", taken from the
# box and closed in the editor with Back, is written in the profiles' folder, never
# beside it. A screenshot of each step goes into the output folder.
#   profile_box.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
rm -f "$E2E_RUN"/profiles/Robin.dat
# Listed last, after the guest and the profile the run makes.
e2e_write_settings "$E2E_RUN/profiles/Zed.dat" 'PLAYERNAME = "../x"\n'

e2e_launch

# The box in the middle of a 720 frame: its panel's face from 120 to 380, its rows from
# 173 down, 20 pixels apart, the cursor a bar 200 pixels wide behind the row. x 560 lies
# on the bar's left part, clear of the rows' words; the main menu's own highlight (on
# Quickplay, y 238) shows beside the box but not through its panel, whose face reaches
# past the cursor's bar at x 746.
box_row()    { e2e_is "$1" 560 $((173 + 20 * $2)) orange; }
box_face()   { e2e_is "$1" 560 300 dark && e2e_is "$1" 400 238 orange && e2e_is "$1" 746 238 dark; }
# The rows themselves are drawn: the words of the first four rows.
box_words()  { e2e_region_varied "$1" 600 167 80 72 3; }
# The cursor on row n and on no other of the first five (the screenshot comes last).
cursor_on() {
  local n=$1 png=$2 r
  box_face "$png" && box_words "$png" || return 1
  for r in 0 1 2 3 4; do
    if [ "$r" = "$n" ]; then box_row "$png" "$r" || return 1; else ! box_row "$png" "$r" || return 1; fi
  done
}
profile_list_on() { cursor_on "$1" "$2"; }
# The profile editor's panel (its wide orange top) with its cursor on the Name row.
editor() { e2e_is "$1" 300 150 orange && e2e_is "$1" 420 223 bar && ! e2e_is "$1" 420 248 bar; }
box_closed() { e2e_is_main_menu "$1" && e2e_is "$1" 560 238 orange; }

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"

# The box opens on the profile list, the cursor on the guest profile (row 2).
e2e_key p
e2e_step box_profiles profile_list_on 2
e2e_key Up
e2e_step box_cursor_row1 cursor_on 1
e2e_key Up
e2e_step box_cursor_row0 cursor_on 0
e2e_key Down Down
e2e_step box_cursor_row2_again cursor_on 2
e2e_key Up
e2e_step box_cursor_new_profile cursor_on 1

# New Profile: the editor takes over; the name typed anew, Enter, then Back saves it.
e2e_key 1
e2e_step editor editor
e2e_key 1
sleep 0.5
for _ in $(seq 1 10); do e2e_key BackSpace; done
e2e_key R o b i n
e2e_key Return
sleep 0.5
e2e_shot editor_named
e2e_key 2
# The box is there again, on the options of the new profile (Edit Profile first).
e2e_step box_again_options cursor_on 0
[ -f "$E2E_RUN/profiles/Robin.dat" ] || e2e_fail "the editor did not write profiles/Robin.dat"
[ ! -f "$E2E_RUN/profiles/No Name.dat" ] || e2e_fail "the renamed profile's old file is still there"
# Back: the profile list, its cursor on Robin (MIDI link, new profile, Guest, Robin).
e2e_key 2
e2e_step box_again_profiles profile_list_on 3
e2e_key p
e2e_step box_closed box_closed

# The hand-named profile (Guest, Robin, Zed) taken, then its options, Edit Profile, Back.
e2e_key p
e2e_walk_to 4 box_on_zed e2e_box_row
e2e_key 1
e2e_step box_closed_on_zed box_closed
e2e_key p
e2e_walk_to 4 box_on_zed_again e2e_box_row
e2e_key Escape
e2e_step zed_options cursor_on 0
e2e_key 1
e2e_step zed_editor editor
e2e_key 2
e2e_step zed_saved cursor_on 0
[ ! -e "$E2E_RUN/x.dat" ] || e2e_fail "the profile named ../x was written outside the profiles' folder"
[ -f "$E2E_RUN/profiles/.._x.dat" ] || e2e_fail "the profile named ../x is not in profiles/.._x.dat"
[ ! -f "$E2E_RUN/profiles/Zed.dat" ] || e2e_fail "the renamed profile's old file is still there"
e2e_key 2 p
e2e_step box_closed_again box_closed
e2e_note "the profile box showed its rows and came back after the editor"
