#!/usr/bin/env bash
# A player of the French game asks for a new profile in a profiles folder the game may
# not write: the alert says so in French, naming the folder as it is, over the main
# menu (the message box's wide panel with its rows drawn in white).
#   read_only_profiles_french.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
e2e_write_settings "$E2E_RUN/settings/config.ini" 'LANGUAGE = "1"\n'
profiles=$E2E_RUN/profiles
chmod a-w "$profiles"
trap 'chmod u+w "$profiles"; e2e_cleanup' EXIT
e2e_launch

# The profile box's New Profile row (its cursor bar at x 560), and the alert's panel and
# white rows, as read_only_profiles.sh finds them.
on_new_profile() { e2e_is "$1" 560 193 orange; }
brightest() { convert "$1" -crop "$2" +repage -colorspace Gray -format "%[fx:maxima]" info:; }
white_in() { awk -v m="$(brightest "$1" "$2")" 'BEGIN { exit !(m >= 0.9) }'; }
alert() { e2e_is "$1" 300 226 orange && e2e_is "$1" 980 226 orange && white_in "$1" 400x20+440+364; }

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key p
e2e_key Up
e2e_step box_on_new_profile on_new_profile
e2e_key 1
# The log is UTF-16: its accented letters are matched by what stands around them.
e2e_wait_log "Alert! Dossier en lecture seule, rien n'y est enregistr"
e2e_log_has " : profiles" || e2e_fail "the alert did not name the folder"
e2e_step french_alert_shown alert
e2e_log_has "Alert! Folder is read-only" && e2e_fail "the alert was said in English"
exit 0
