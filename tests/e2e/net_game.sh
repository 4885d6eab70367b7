#!/usr/bin/env bash
# Two games on one machine play together, driven by key presses as two people would:
# a stand-in for the web service on the loopback offers a newer version (both games
# show the box, Back closes it), game A hosts, game B finds A's server in the public
# list, then joins it by address; both chat, the leader (A) picks the short song, each
# game's player takes a box in player select, both load it, both play it to the end and
# each game's result shows both players and stores the band's score. Each game has its
# own X server; screenshots of both go into the output folder. Only 127.0.0.1 is used.
# Before A hosts, another program listens on the port: A's Host Game says so and stays
# on the network settings, joining nothing, and hosts once the port is free. On the
# server list, B's start button opens and closes the drop-down box.
#   net_game.sh <run folder> <output folder> <fixture tool>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
. "$here/net_play.sh"
command -v python3 > /dev/null || e2e_skip "python3 is not installed"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

web= holder=
cleanup_both() {
  [ -n "$web" ] && kill "$web" 2>/dev/null
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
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

# A hosts: Network (the fourth row), then Host Game. Another program listens on the
# port first (it notes every connection it takes): the alert names the port, drawn as
# the message box's wide panel (its orange top edge at both ends, where the network
# settings have none), and A joins nothing. With the port free, Host Game again.
use A
e2e_main_menu_to 3 A_network_row
e2e_key 1
sleep 1
shot A network
alert_panel() { e2e_is "$1" 300 226 orange && e2e_is "$1" 980 226 orange; }
alert_panel "$E2E_LAST_SHOT" && e2e_fail "the network settings already show an orange edge where the alert's is"
python3 -c '
import socket, sys
s = socket.socket()
s.bind(("0.0.0.0", int(sys.argv[1])))
s.listen(4)
open(sys.argv[2], "w").close()
while True:
    c, _ = s.accept()
    open(sys.argv[2], "a").write("taken\n")
    c.close()
' "$port" "$E2E_WORK/port_holder" &
holder=$!
e2e_wait "the other program on the port" 30 test -f "$E2E_WORK/port_holder"
e2e_key Down 1
e2e_wait_log "Alert! No game hosted: another program is using port $port"
e2e_step A_port_taken alert_panel
sleep 1
[ -s "$E2E_WORK/port_holder" ] && e2e_fail "the game joined the program on its port"
e2e_log_has "Connect:Connected To Server" && e2e_fail "the game connected after its server could not open the port"
kill "$holder" && wait "$holder" 2>/dev/null
holder=
e2e_key 1
e2e_wait_log "Receive:Authenticated"
sleep 1
shot A lobby

# B looks at the public list (A registered with the web double), then joins by address.
use B
e2e_main_menu_to 3 B_network_row
e2e_key 1
sleep 1
e2e_key 1
listed() { grep -q "GET /online/vl_server.php?page=1" "$E2E_OUT/web_double.log"; }
e2e_wait "the server list download" 60 listed
sleep 2
shot B server_list
# Start (P) opens the player's drop-down box over the list (its orange top edge over
# the middle columns, its cursor bar on Bea's profile), and closes it again; the list
# stays, its first row highlighted.
list_box() { e2e_is "$1" 640 132 orange && e2e_is "$1" 600 213 orange; }
list_alone() { ! e2e_is "$1" 640 132 orange && ! e2e_is "$1" 600 213 orange && e2e_is "$1" 140 152 orange; }
list_alone "$E2E_LAST_SHOT" || e2e_fail "the server list does not show its first server alone"
e2e_key p
e2e_step B_server_list_box list_box
e2e_key p
e2e_step B_server_list_box_closed list_alone
e2e_key 2
sleep 1
e2e_key Down Down 1
e2e_wait_log "Receive:Authenticated"
sleep 1
shot B lobby

# Both chat: the Send Message row (the fourth; each lobby opens with its cursor on the
# first row), a line, Enter; then each cursor goes up one row to Choose Song, where the
# leader (A) picks the song.
say() {
  use "$1"
  e2e_key Down Down Down 1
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
