#!/usr/bin/env bash
# Two games on one machine play together, driven by key presses as two people would:
# a stand-in for the web service on the loopback offers a newer version (both games
# show the box, Back closes it), game A hosts, game B finds A's server in the public
# list, then joins it by address; both chat, the leader (A) picks the short song, each
# game's player takes a box in player select, both load it, both play it to the end and
# each game's result shows both players and stores the band's score. Each game has its
# own X server; screenshots of both go into the output folder. Only 127.0.0.1 is used.
#   net_game.sh <run folder> <output folder> <fixture tool>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
. "$here/net_play.sh"
command -v python3 > /dev/null || e2e_skip "python3 is not installed"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

web=
cleanup_both() {
  [ -n "$web" ] && kill "$web" 2>/dev/null
  net_stop_games
}
trap cleanup_both EXIT

net_start_web_double 9.5
port=$(net_free_port)

# Both games play the same short song (one hash on both sides).
song=a_short_rehearsal
"$fixture" song "$E2E_RUN/music/$song" || e2e_fail "writing the short song"
rm -f "$E2E_RUN"/music/*/vl.dat
songs=$(find "$E2E_RUN/music" -mindepth 1 -maxdepth 1 -type d | wc -l)
B_RUN_DIR=$E2E_WORK/run_b
cp -rL "$E2E_RUN" "$B_RUN_DIR" 2>/dev/null || cp -r "$E2E_RUN" "$B_RUN_DIR"
rm -rf "$B_RUN_DIR/data" "$B_RUN_DIR/themes"
ln -s "$E2E_RUN/data" "$B_RUN_DIR/data"
ln -s "$E2E_RUN/themes" "$B_RUN_DIR/themes"
# Each game's player has a profile of her own (not the guest), so each game stores
# the result.
"$fixture" profile "$E2E_RUN/profiles/Ann.dat" Ann || e2e_fail "writing Ann's profile"
"$fixture" profile "$B_RUN_DIR/profiles/Bea.dat" Bea || e2e_fail "writing Bea's profile"
e2e_write_settings "$E2E_RUN/settings/config.ini" \
  'LASTPORT = "%s"\nNETNAME = "Ann"\nSERVERNAME = "Ann Room"\nDEFAULTPROFILE = "profiles/Ann.dat"\n' "$port"
e2e_write_settings "$B_RUN_DIR/settings/config.ini" \
  'LASTPORT = "%s"\nNETNAME = "Bea"\nLASTADDRESS = "127.0.0.1"\nDEFAULTPROFILE = "profiles/Bea.dat"\n' "$port"

net_start_games "$B_RUN_DIR"

for g in A B; do
  use $g
  e2e_wait_log "Loading: Complete"
  e2e_wait_log "Gathered $songs Songs"
done

# The box: its orange top edge over the middle of the main menu, the menu's highlight
# hidden beneath it.
box_shown() { e2e_is "$1" 640 224 orange && ! e2e_is "$1" 400 238 orange; }

# The newer version's box over the main menu; Back closes it for good.
for g in A B; do
  use $g
  e2e_step ${g}_version_box box_shown
  # The keyboard's first press only joins it; the box stays.
  e2e_key 2
  e2e_wait_log "Keyboard Detected Successfully"
  sleep 0.5
  box_shown "$(e2e_shot ${g}_box_after_join > /dev/null; echo "$E2E_LAST_SHOT")" || e2e_fail "the joining press closed the box"
  e2e_key 2
  e2e_step ${g}_main_menu e2e_is_main_menu
done

# A hosts: Network (the fourth row), then Host Game.
use A
e2e_key Down Down Down 1
sleep 1
shot A network
e2e_key Down 1
e2e_wait_log "Receive:Authenticated"
sleep 1
shot A lobby

# B looks at the public list (A registered with the web double), then joins by address.
use B
e2e_key Down Down Down 1
sleep 1
e2e_key 1
listed() { grep -q "GET /online/vl_server.php?page=1" "$E2E_OUT/web_double.log"; }
e2e_wait "the server list download" 60 listed
sleep 2
shot B server_list
e2e_key 2
sleep 1
e2e_key Down Down 1
e2e_wait_log "Receive:Authenticated"
sleep 1
shot B lobby

# Both chat: the Send Message row (the fourth; B's cursor rests there, A's two rows up
# on Choose Song), a line, Enter; then A's cursor goes back up to Choose Song (B's stays:
# the rows above are greyed for it).
say() {
  use "$1"
  e2e_key Down Down 1
  xdotool type --delay 60 "$2"
  e2e_key Return
  sleep 0.5
  e2e_key Up
}
say A "hello from Ann"
say B "hi Ann"
sleep 1
shot A chat
shot B chat

net_play_song_together "$A_RUN/server_log.txt"
