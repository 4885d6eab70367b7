#!/usr/bin/env bash
# The MIDI link and a song's information edited in the real game, by key presses as a
# person would: two MIDI instruments played from a script (VELORIN_MIDI_SCRIPT) stand
# in for plugged-in ones. The keyboard player opens the drop-down box, its MIDI-link
# row, picks the drum kit and the keyboard profile: the guest profile file remembers
# the link. Then song select -> the Edit info function on the first song -> a long
# name typed anew, its row running to the end of the box -> Back: "song.ini" holds the
# whole new name and every other line as it was, and song select shows it. Then
# instruments are plugged in and out while the game runs, by lines appended to the
# script: a new one is found and listed on the MIDI link screen, the linked kit
# unplugged lets its link go (the box shows the keyboard played as itself), and plugged
# in again it is found at the end of the list and stays unlinked. Started again, the
# guest profile links its kit by itself (the box shows it played as keys). A
# screenshot of each step goes into the output folder.
#   midi_link_song_info.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"

cat > "$E2E_WORK/midi_script.txt" <<'EOF'
device E-Kit
device Keys 61
EOF
export VELORIN_MIDI_SCRIPT=$E2E_WORK/midi_script.txt
# The songs' files before anything is edited.
mkdir -p "$E2E_WORK/before"
for f in "$E2E_RUN"/music/*/song.ini; do cp "$f" "$E2E_WORK/before/$(basename "$(dirname "$f")").ini"; done

e2e_launch
e2e_wait_songs
e2e_log_has "2 MIDI Devices Found" || e2e_fail "the scripted MIDI instruments were not found"

profile_value() { iconv -f UTF-16LE -t UTF-8 "$E2E_RUN/profiles/Guest.dat" 2>/dev/null | tr -d '\r' |
                  sed -n "s/^$1 = \"\(.*\)\"$/\1/p"; }

# The MIDI link's panel over the main menu (its orange top edge, the main menu's
# highlight hidden): the device list has a state beside each device, the profile list
# none but five rows. Back in the drop-down box, the panel is gone.
midi_link()     { e2e_is "$1" 500 186 orange && e2e_is "$1" 400 238 dark; }
midi_devices()  { midi_link "$1" && e2e_region_varied "$1" 830 279 70 10 3 && ! e2e_region_varied "$1" 385 329 150 10 3; }
midi_profiles() { midi_link "$1" && ! e2e_region_varied "$1" 830 279 70 10 3 && e2e_region_varied "$1" 385 329 150 10 3; }
midi_closed()   { ! e2e_is "$1" 500 186 orange && e2e_is "$1" 400 238 orange; }
# The device list with a third device under the first two (its name and its state),
# and no fourth.
midi_three_devices() { midi_link "$1" && e2e_region_varied "$1" 830 329 70 10 3 && e2e_region_varied "$1" 385 329 150 10 3 &&
                       ! e2e_region_varied "$1" 385 354 150 10 3; }
# The song's information: the title row (the second) under the highlight.
title_row()     { e2e_is "$1" 420 169 orange; }
# The main menu with the profile box closed (its orange top edge gone).
box_closed()    { ! e2e_is "$1" 640 131 orange && e2e_is_main_menu "$1"; }
# The kind the keyboard player plays as, in the box's row under its profiles: "Keys"
# while the kit is linked to it with the MIDI keyboard profile, "Keyboard" while not.
kind_keyboard() { e2e_region_varied "$1" 612 443 12 12 3 && e2e_region_varied "$1" 656 443 12 12 3; }
kind_keys()     { e2e_region_varied "$1" 628 443 24 12 3 && ! e2e_region_varied "$1" 612 443 12 12 3 &&
                  ! e2e_region_varied "$1" 656 443 12 12 3; }
# box_kind <check> <step name>: the box open, its kind row showing the kind played, with
# no press of its own.
box_kind() { e2e_step "$2" "$1"; }

# Keys of the default keyboard layout: 1 green (confirm), 2 red (back), p the profile
# box, Esc the function button of song select, the arrows move.
e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key p
# The box's first row is the MIDI link.
e2e_walk_to 0 drop_down_box e2e_box_row
e2e_key 1
e2e_step midi_link_devices midi_devices
# The drum kit, then the third MIDI profile (the MIDI keyboard).
e2e_key Down 1
e2e_step midi_link_profiles midi_profiles
e2e_key Down Down 1
e2e_step midi_linked_box_again midi_closed
[ "$(profile_value MIDILINKNAME)" = "E-Kit" ] || e2e_fail "MIDILINKNAME in Guest.dat: $(profile_value MIDILINKNAME)"
[ "$(profile_value MIDILINKPROFILE)" = 2 ] || e2e_fail "MIDILINKPROFILE in Guest.dat: $(profile_value MIDILINKPROFILE)"
[ "$(profile_value MIDILINKTYPE)" = 3 ] || e2e_fail "MIDILINKTYPE in Guest.dat: $(profile_value MIDILINKTYPE)"
e2e_key p
e2e_step box_closed box_closed

# Song select on its first song; the functions: sort, filter, Edit info.
e2e_key 1
e2e_step song_select e2e_is_first_song
e2e_key Right Right
sleep 0.5
e2e_shot edit_info_function
e2e_key Escape
sleep 1
e2e_shot song_options
# The name row, typing on; the old name rubbed out and a long new one typed, longer
# than the row shows (the file keeps it whole). While it is typed its row, grown, runs
# from beside its name to the right end of the box. Enter keeps it.
new_name="Tide Line Over The Harbour Wall As The Evening Turns The Tide Again"
title_typed_across() { title_row "$1" && e2e_region_varied "$1" 600 163 80 12 3 && e2e_region_varied "$1" 900 163 40 12 3; }
e2e_key Down
e2e_step song_options_title title_row
e2e_key 1
sleep 0.5
for _ in $(seq 1 30); do e2e_key BackSpace; done
xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
xdotool type --delay 60 "$new_name"
e2e_step song_name_typing title_typed_across
e2e_key Return
sleep 0.5
e2e_shot song_name_typed
e2e_key 2
# The long new name runs, lit and grown, under the point the usual check looks at: the
# bar's left end, before the text, tells the first song is the one chosen.
renamed_first_song() { e2e_is "$1" 74 301 orange && e2e_is "$1" 400 238 dark; }
e2e_step song_select_again renamed_first_song

# Exactly one song.ini changed: its name line holds the new name, and every other line
# it had stays as it was, in its place (the keys the game writes and the file lacked
# may be added).
changed=
for f in "$E2E_RUN"/music/*/song.ini; do
  name=$(basename "$(dirname "$f")")
  cmp -s "$f" "$E2E_WORK/before/$name.ini" && continue
  [ -z "$changed" ] || e2e_fail "more than one song.ini changed"
  changed=$name
  cp "$f" "$E2E_OUT/song_ini_after.txt"
  cp "$E2E_WORK/before/$name.ini" "$E2E_OUT/song_ini_before.txt"
  grep -qxF "name = $new_name" "$f" || e2e_fail "song.ini of $name has no new name line"
  removed=$(diff <(grep -v '^name = ' "$E2E_WORK/before/$name.ini") <(grep -v '^name = ' "$f") | grep -c '^<')
  [ "$removed" = 0 ] || e2e_fail "song.ini of $name lost or changed $removed of its lines"
done
[ -n "$changed" ] || e2e_fail "no song.ini was written"

# Instruments plugged in and out while the game runs: the game compares the MIDI list
# about once a second, so each change is taken in within a few seconds.
plug() { echo "$1" >> "$E2E_WORK/midi_script.txt"; }
plug "device Pads"
e2e_wait_log "MIDI Device 2 Pads Found!"
e2e_log_has "3 MIDI Devices Found" || e2e_fail "the plugged-in instrument was not enumerated"
# Listed on the MIDI link screen, over the main menu: the unlink row, then the three
# devices.
e2e_key 2
e2e_step main_menu_with_pads e2e_is_main_menu
e2e_key p
e2e_walk_to 0 box_midi_row e2e_box_row
e2e_key 1
e2e_step midi_link_three_devices midi_three_devices
e2e_key 2
e2e_step midi_link_closed_again midi_closed
e2e_key p
e2e_step box_closed_again box_closed
# The linked kit unplugged: its link goes, and Keys 61, first in the list now, does
# not play for the keyboard player; the profile still remembers the kit.
two_listed=$(e2e_log_count "2 MIDI Devices Found")
plug "unplug E-Kit"
kit_gone() { [ "$(e2e_log_count "2 MIDI Devices Found")" -gt "$two_listed" ]; }
e2e_wait "the kit's unplug taken in" "$E2E_TIMEOUT" kit_gone
e2e_key p
box_kind kind_keyboard box_kit_unplugged
[ "$(profile_value MIDILINKNAME)" = "E-Kit" ] || e2e_fail "MIDILINKNAME after the unplug: $(profile_value MIDILINKNAME)"
plug "device E-Kit"
e2e_wait_log "MIDI Device 2 E-Kit Found!"
# Three devices again, the kit last now.
e2e_walk_to 0 box_midi_row_again e2e_box_row
e2e_key 1
e2e_step midi_link_kit_plugged_again midi_three_devices
e2e_key 2
e2e_step midi_link_closed_at_last midi_closed
# Plugged in again, the kit stays unlinked until the profile is loaded again: the
# keyboard player still plays as the keyboard.
box_kind kind_keyboard box_kit_back_unlinked
[ "$(profile_value MIDILINKNAME)" = "E-Kit" ] || e2e_fail "MIDILINKNAME after the kit came back: $(profile_value MIDILINKNAME)"
e2e_key p
e2e_step box_closed_at_last box_closed

# Start again: the keyboard player joins with the guest profile, which takes its drum
# kit back by itself from its new place; song select lists the song under its new name.
e2e_stop_game
e2e_start_game
e2e_wait_log "Loading: Complete"
e2e_step main_menu_again e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key p
box_kind kind_keys box_kit_linked_after_restart
e2e_key p
e2e_step box_closed_after_restart box_closed
e2e_key 1
e2e_step song_select_after_restart e2e_is_first_song
e2e_note "the MIDI link and the song's new name passed ($changed)"
