#!/usr/bin/env bash
# A profiles folder the game may not write (its mode has no write bit: the game's files
# refuse such a folder whoever runs it, root too), met by a person on the keyboard: join
# on the main menu, P opens the profile box, its New Profile row. Nothing can be saved
# there, so the game says so on screen in its alert (the log may be as unwritable as the
# folder), once however often the player asks again while it shows; no profile file
# appears, the profile editor does not open on a profile that is not there, and the
# box stays on its list. The alert then goes by itself.
#   read_only_profiles.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
profiles=$E2E_RUN/profiles
ls "$profiles" > "$E2E_WORK/profiles_before.txt"
chmod a-w "$profiles"
trap 'chmod u+w "$profiles"; e2e_cleanup' EXIT

e2e_launch

# The profile box's rows, as profile_box.sh finds them: the cursor bar of row n at x 560.
box_row() { e2e_is "$1" 560 $((173 + 20 * $2)) orange; }
# The profile editor's panel (its wide orange top).
editor() { e2e_is "$1" 300 150 orange && e2e_is "$1" 420 223 bar && ! e2e_is "$1" 420 248 bar; }
# The alert: the message box's wide panel over the middle of the screen (the orange top
# edge at both ends, where the main menu has only its dark background) with its rows
# drawn in white: the caption and the two lines of the text.
alert_text="Folder is read-only, nothing is saved in it: profiles"
brightest() { convert "$1" -crop "$2" +repage -colorspace Gray -format "%[fx:maxima]" info:; }
white_in() { awk -v m="$(brightest "$1" "$2")" 'BEGIN { exit !(m >= 0.9) }'; }
alert() {
  e2e_is "$1" 300 226 orange && e2e_is "$1" 980 226 orange &&
    white_in "$1" 100x20+590+332 && white_in "$1" 400x20+440+364 && white_in "$1" 100x20+590+396
}
no_alert() { ! e2e_is "$1" 300 226 orange && ! e2e_is "$1" 980 226 orange; }

# Nothing was said before the player asked for a new profile.
main_menu() { e2e_is_main_menu "$1" && no_alert "$1"; }
e2e_step main_menu main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key p
on_new_profile() { box_row "$1" 1; }
e2e_key Up
e2e_step box_on_new_profile on_new_profile

e2e_key 1
e2e_wait_log "Alert! $alert_text"
e2e_step alert_shown alert
# Asked again while it shows: the same alert stays up, said once.
e2e_key 1
sleep 1
e2e_shot asked_again
editor "$E2E_LAST_SHOT" && e2e_fail "the profile editor opened on a profile that was never written"
on_new_profile "$E2E_LAST_SHOT" || e2e_fail "the box left its list"
[ "$(e2e_log_count "Alert! $alert_text")" -eq 1 ] || e2e_fail "the alert was said more than once while it showed"
ls "$profiles" | cmp -s - "$E2E_WORK/profiles_before.txt" || e2e_fail "a file appeared in the read-only profiles folder"

# The alert goes by itself; the box is still there, on the New Profile row.
gone() { no_alert "$1" && on_new_profile "$1"; }
e2e_step alert_gone gone
e2e_note "the read-only profiles folder was said on screen"
