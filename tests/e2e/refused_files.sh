#!/usr/bin/env bash
# Files the game refuses are told to the player, a killed save's leftovers are gone at
# the next start, and the guest profile renamed away is not written anew. A settings file
# saved as UTF-8 (without its mark) is set aside, and an alert over the first menu says
# the defaults are in use. The temporary files of saves a killed game left in the
# settings, profiles and a song folder are removed by the start; a file of another form
# stays. The keyboard player renames the guest in the profile editor: config.ini's
# default follows, and a game pad joining next takes the guest's path, where no file is
# written at the join. A profile saved as UTF-8, chosen in the profile box, closes the box with an
# alert naming it, its bytes untouched.
#   refused_files.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"

settings_bytes='XRESWINDOWED = "640"\nPLAYCOUNT = "41"\n'
printf "$settings_bytes" > "$E2E_RUN/settings/config.ini"
printf 'PLAYERNAME = "Kim"\nNECKSPEED = "44"\n' > "$E2E_RUN/profiles/Kim.dat"
cp "$E2E_RUN/profiles/Kim.dat" "$E2E_WORK/kim_before"
# A process that has ended: the number a killed game's temporary files carry.
true &
ended=$!
wait "$ended"
song=$(cd "$E2E_RUN" && ls -d music/*/ | head -1)
[ -n "$song" ] || e2e_fail "no song folder in music/"
gone=("settings/config.ini.tmp${ended}_0" "profiles/Guest.dat.tmp${ended}_1" "${song}song.ini.tmp${ended}_2")
for f in "${gone[@]}"; do printf half > "$E2E_RUN/$f"; done
printf keep > "$E2E_RUN/profiles/notes.tmp"
pads=$E2E_WORK/pads.txt
printf 'pad 1\n' > "$pads"
export VELORIN_PAD_SCRIPT=$pads

# The alert box: its orange edge at both ends of its panel.
alert_panel() { e2e_is "$1" 300 226 orange && e2e_is "$1" 980 226 orange; }

e2e_launch
e2e_wait_log "Alert! Settings file unreadable: defaults in use"
e2e_step settings_alert alert_panel
# The refusal, then the load's own line, and no second line telling the refusal again.
config_lines=$(tr -d '\0\r' < "$E2E_LOG" | cut -c28- |
  grep -E '^(Config File Error:|Config Loaded$|Config Refused)' | paste -sd '|')
[ "$config_lines" = "Config File Error:settings/config.ini|Config Loaded" ] ||
  e2e_fail "the settings lines are not the refusal and then the load: $config_lines"
[ "$(cat "$E2E_RUN/settings/config.ini.bad")" = "$(printf "$settings_bytes")" ] ||
  e2e_fail "the refused settings were not kept as config.ini.bad"
[ "$(e2e_setting_value XRESWINDOWED)" = 1280 ] || e2e_fail "the defaults are not what the game saved"
for f in "${gone[@]}"; do [ ! -e "$E2E_RUN/$f" ] || e2e_fail "the killed save's $f is still there"; done
[ "$(cat "$E2E_RUN/profiles/notes.tmp")" = keep ] || e2e_fail "a file not of the game's own form was removed"

# The box's rows (as profile_box.sh finds them): the cursor's bar on row n and on
# neither row beside it. A lone player's box stands in the middle (its bar's left part
# at x 560); with two players the first one's stands on the left (at x 235).
box_x=560
box_row() { e2e_is "$1" "$box_x" $((173 + 20 * $2)) orange; }
on_row() { box_row "$2" "$1" && ! box_row "$2" $(($1 - 1)) && ! box_row "$2" $(($1 + 1)); }
# The profile editor's panel with its cursor on the Name row.
editor() { e2e_is "$1" 300 150 orange && e2e_is "$1" 420 223 bar && ! e2e_is "$1" 420 248 bar; }
e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key p
# MIDI link, New Profile, Guest (the player's), Kim.
e2e_step box_on_guest on_row 2
# The guest's options (Escape), Edit Profile: the editor on the guest, renamed Robin.
e2e_key Escape
e2e_step guest_options on_row 0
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
e2e_step box_again_options on_row 0
e2e_key 2
e2e_wait "the guest's file renamed" "$E2E_TIMEOUT" test -f "$E2E_RUN/profiles/Robin.dat"
[ ! -f "$E2E_RUN/profiles/Guest.dat" ] || e2e_fail "the renamed guest's old file is still there"
[ "$(e2e_setting_value DEFAULTPROFILE)" = profiles/Robin.dat ] ||
  e2e_fail "config.ini's default profile did not follow the rename: $(e2e_setting_value DEFAULTPROFILE)"
e2e_key p
e2e_step main_menu_again e2e_is_main_menu

# A pad joins next, on the guest's path, whose file is not there: nothing is written
# until that player saves. Its green (A) pressed, held long enough for a frame of the
# menus to see it, until the pad has joined (the first press may go to finding out what
# the pad is).
identified=$(e2e_log_count "Detected Successfully")
pad_joined() {
  [ "$(e2e_log_count "Detected Successfully")" -gt "$identified" ] && return 0
  echo "press 0 a" >> "$pads"
  sleep 0.15
  echo "release 0 a" >> "$pads"
  sleep 0.5
  return 1
}
e2e_wait "the scripted pad joined" "$E2E_TIMEOUT" pad_joined

# The keyboard's box, on the left beside the pad's, on Kim (Kim, Robin: the player's own
# is Robin, row 3).
box_x=235
e2e_key p
e2e_step box_on_robin on_row 3
[ ! -e "$E2E_RUN/profiles/Guest.dat" ] || e2e_fail "the guest's file was written when the pad joined"
e2e_key Up
e2e_step box_on_kim on_row 2
e2e_key 1
e2e_wait_log "Alert! Profile unreadable: Kim"
e2e_step profile_alert alert_panel
cmp -s "$E2E_WORK/kim_before" "$E2E_RUN/profiles/Kim.dat" || e2e_fail "the unreadable profile was changed"
[ "$(e2e_log_count "Alert! Settings file unreadable")" = 1 ] || e2e_fail "the settings alert was said more than once"
e2e_note "the refused files were told, the killed save's files were gone and the guest's file was not written at the join"
