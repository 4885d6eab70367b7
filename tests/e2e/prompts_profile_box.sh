#!/usr/bin/env bash
# The keyboard player's profile box over the options' two questions, by key presses as
# a person would: the display screen's question before a new video mode, and the
# options' restart question after a new language. On each, P opens the box over the
# question and P closes it again; the question is still there and answers as before
# (the display's Confirm applies the mode and returns to the options; Back on the
# restart question applies the new language without a restart). A screenshot of each
# step goes into the output folder.
#   prompts_profile_box.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
e2e_init "$1" "$2"
e2e_launch

# A question: the message box's wide panel, its orange top edge at both ends.
question()   { e2e_is "$1" 300 226 orange && e2e_is "$1" 980 226 orange; }
# The profile box over the middle of the screen: the cursor's bar on its guest row
# (y 213) and its dark face below; the question's edges still show at both sides.
box_over()   { question "$1" && e2e_is "$1" 560 213 orange && e2e_is "$1" 560 300 dark; }
box_closed() { question "$1" && ! e2e_is "$1" 560 213 orange; }
# The options list with its first row (Graphics) lit and no question over it.
options_top() { e2e_is "$1" 420 145 orange && ! question "$1"; }

e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key Down Down Down Down 1
e2e_step options options_top
# Graphics: its first row into edit mode and out again counts as a change, so Back
# asks before the video mode is applied.
e2e_key 1
sleep 1
e2e_shot display
e2e_key 1 1 2
e2e_step display_question question
e2e_key p
e2e_step display_question_box box_over
e2e_key p
e2e_step display_question_box_closed box_closed
e2e_key 1
e2e_step options_after_display options_top

# The language, the last row of the options, one step on to French; Back asks to
# restart the game.
for _ in $(seq 30); do e2e_key Down; done
e2e_key 1 Down 1 2
e2e_step restart_question question
[ "$(e2e_setting_value LANGUAGE)" = 1 ] || e2e_fail "LANGUAGE in config.ini: $(e2e_setting_value LANGUAGE)"
e2e_key p
e2e_step restart_question_box box_over
e2e_key p
e2e_step restart_question_box_closed box_closed
# Back: no restart; the new language is applied and the main menu follows.
e2e_key 2
e2e_step applied e2e_is_main_on_options
e2e_log_has "Argument 0:/" && e2e_fail "the game started again"
e2e_note "the profile box opened and closed over both questions"
