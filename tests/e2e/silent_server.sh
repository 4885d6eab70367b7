#!/usr/bin/env bash
# Direct Connect to a server that never answers: a listener on 127.0.0.1 takes the
# connection and says nothing. A person joins the keyboard, opens Network and picks
# Direct Connect; once the handshake's time has passed the game closes the connection
# (the listener sees it closed), the page's status lines say the server did not answer
# with no alert over them, and the network settings stay usable: Direct Connect tries
# again (and is given up again), then Back returns to the main menu.
#   silent_server.sh <run folder> <output folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
command -v python3 > /dev/null || e2e_skip "python3 is not installed"
e2e_init "$1" "$2"

# The silent listener: notes each connection it takes ("taken") and each one the other
# side closes ("closed"), and never sends a byte.
python3 -c '
import select, socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0))
s.listen(4)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
open(sys.argv[2], "w").close()
open_ones = []
while True:
    ready, _, _ = select.select([s] + open_ones, [], [])
    for r in ready:
        if r is s:
            c, _ = s.accept()
            open_ones.append(c)
            open(sys.argv[2], "a").write("taken\n")
        elif not r.recv(4096):
            open_ones.remove(r)
            r.close()
            open(sys.argv[2], "a").write("closed\n")
' "$E2E_WORK/silent_port" "$E2E_WORK/silent_log" &
silent=$!
trap 'kill "$silent" 2>/dev/null; e2e_cleanup' EXIT
e2e_wait "the silent listener" 30 test -s "$E2E_WORK/silent_port"
port=$(cat "$E2E_WORK/silent_port")
e2e_write_settings "$E2E_RUN/settings/config.ini" \
  'LASTPORT = "%s"\nNETNAME = "Ann"\nLASTADDRESS = "127.0.0.1"\nUPDATECHECK = "FALSE"\n' "$port"

e2e_launch
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_step main_menu e2e_is_main_menu
# Network (the fourth row), then Direct Connect (its third).
e2e_key Down Down Down 1
sleep 1
alert_panel() { e2e_is "$1" 300 226 orange && e2e_is "$1" 980 226 orange; }
e2e_shot network
alert_panel "$E2E_LAST_SHOT" && e2e_fail "the network settings already show an orange edge where the alert's is"
e2e_key Down Down 1
e2e_wait_log "Connect:Connected To Server"
taken() { [ "$(grep -c taken "$E2E_WORK/silent_log")" -ge "$1" ]; }
e2e_wait "the listener's connection" 30 taken 1
given_up="Connect:The Server Did Not Answer"
e2e_wait_log "$given_up" 60
no_alert() { ! alert_panel "$1"; }
e2e_step given_up no_alert
closed() { [ "$(grep -c closed "$E2E_WORK/silent_log")" -ge "$1" ]; }
e2e_wait "the game closing its connection" 30 closed 1
e2e_log_has "Receive:Authenticated" && e2e_fail "the game says a silent server let it in"

# The settings answer as before: Direct Connect again, given up again, then Back leaves
# for the main menu.
e2e_key 1
e2e_wait "the second connection" 30 taken 2
given_up_twice() { [ "$(e2e_log_count "$given_up")" -ge 2 ]; }
e2e_wait "the second given-up line" 60 given_up_twice
e2e_step given_up_again no_alert
e2e_wait "the game closing its second connection" 30 closed 2
# Back: the main menu, its Network row still highlighted.
main_on_network() { e2e_is "$1" 400 345 orange && ! e2e_is "$1" 400 238 orange && no_alert "$1"; }
e2e_key 2
e2e_step back_to_main main_on_network
e2e_note "a silent server was given up twice and the network settings stayed usable"
