#!/usr/bin/env bash
# The game started from another folder, as the launchers start it: it reads the files
# of its own folder (its log names none it could not read) and takes a wired drum kit,
# which it knows only by the USB ids its controller kind table lists, as a drum kit.
#   started_elsewhere.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
pads=$E2E_WORK/pads.txt
printf 'pad 1bad:0003\n' > "$pads"
export VELORIN_PAD_SCRIPT=$pads

e2e_launch
e2e_log_has "Current Directory: $E2E_WORK" || e2e_fail "the game was not started from the folder above its own"
e2e_log_has "New Directory: $E2E_RUN" || e2e_fail "the game did not make its own folder its working folder"
e2e_step main_menu e2e_is_main_menu
# The kit's first hit joins it, and the join tells what it is.
echo "press 0 a" >> "$pads"
sleep 0.15
echo "release 0 a" >> "$pads"
e2e_wait_log "Detected Successfully"
e2e_log_has "XInput Basic 4 Lane Drums Detected Successfully" ||
  e2e_fail "the drum kit was not taken as one: $(tr -d '\0' < "$E2E_LOG" | grep -a "Detected Successfully")"
e2e_shot joined
e2e_read_its_files
e2e_note "started from another folder: every file read, the drum kit known by its ids"
