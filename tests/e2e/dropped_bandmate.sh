#!/usr/bin/env bash
# A bandmate's game dies in player select: two games join a velorin_server by address,
# the leader (A) announces the short song and starts, A's player takes a box and readies
# while B's player takes a box and is not ready yet, so A's start waits for B. Then B's
# game is killed: the server releases B's player number to A, B's box leaves A's screen,
# and A's start goes through (the song loads) without anyone backing out. Only
# 127.0.0.1 is used.
#   dropped_bandmate.sh <run folder> <output folder> <fixture tool>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
. "$here/net_play.sh"
command -v python3 > /dev/null || e2e_skip "python3 is not installed"
fixture=${3:-}
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"
[ -x "$E2E_RUN/velorin_server" ] || e2e_fail "velorin_server is not in the run folder"

web= server=
cleanup_all() {
  [ -n "$web" ] && kill "$web" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  cp "$E2E_WORK/server/server_log.txt" "$E2E_OUT/server_log.txt" 2>/dev/null || true
  net_stop_games
}
trap cleanup_all EXIT

net_start_web_double
port=$(net_free_port)
mkdir -p "$E2E_WORK/server/settings"
cp "$E2E_RUN/velorin_server" "$E2E_WORK/server/"
e2e_write_settings "$E2E_WORK/server/settings/config.ini" \
  'LASTPORT = "%s"\nSERVERNAME = "Den"\nSERVERDESC = "Dedicated"\n' "$port"
"$E2E_WORK/server/velorin_server" > "$E2E_OUT/server_stdout.txt" 2>&1 &
server=$!
running() { grep -q "Server Running..." "$E2E_OUT/server_stdout.txt"; }
e2e_wait "the dedicated server" 60 running

song=a_short_rehearsal
"$fixture" song "$E2E_RUN/music/$song" || e2e_fail "writing the short song"
rm -f "$E2E_RUN"/music/*/vl.dat
B_RUN_DIR=$E2E_WORK/run_b
cp -r "$E2E_RUN" "$B_RUN_DIR"
e2e_write_settings "$E2E_RUN/settings/config.ini" \
  'LASTPORT = "%s"\nNETNAME = "Ann"\nLASTADDRESS = "127.0.0.1"\nUPDATECHECK = "FALSE"\n' "$port"
e2e_write_settings "$B_RUN_DIR/settings/config.ini" \
  'LASTPORT = "%s"\nNETNAME = "Bea"\nLASTADDRESS = "127.0.0.1"\nUPDATECHECK = "FALSE"\n' "$port"

net_start_games "$B_RUN_DIR"

# Each joins by address: the keyboard's joining press, Network, Direct Connect.
for g in A B; do
  use $g
  e2e_wait_log "Loading: Complete"
  e2e_key 1
  e2e_wait_log "Keyboard Detected Successfully"
  e2e_step ${g}_main_menu e2e_is_main_menu
  e2e_key Down Down Down 1
  sleep 1
  e2e_key Down Down 1
  e2e_wait_log "Receive:Authenticated"
done
sleep 1

# The leader chooses the short song (the first in song select) and starts: the lobby
# opens with its cursor on the first row, Start Game; Choose Song is two rows down, and
# the cursor stays there when the lobby shows again.
use A
e2e_key Down Down 1
sleep 1
e2e_key 1
sleep 3
use A
e2e_key Up Up 1
sleep 2
shot A player_select
shot B player_select

# A's player joins, takes the guitar and readies; B's player joins only.
use A
e2e_key 1
sleep 0.5
e2e_key Down Down 1 1
sleep 0.5
use B
e2e_key 1
sleep 1
taken() { [ "$(tr -d '\0' < "$E2E_WORK/server/server_log.txt" 2>/dev/null | grep -c "Recieve:Player .* Added")" -ge 2 ]; }
e2e_wait "both players' numbers" 60 taken
# A's player select: A's ready box at the left, B's box in the middle (its orange top
# edge at the centre of the screen), the free box at the right.
b_box() { e2e_is "$1" 640 263 orange && e2e_is "$1" 220 263 orange; }
e2e_step A_waiting_for_b b_box
# A's start waits while B's box is not ready.
use A
e2e_key 1
sleep 3
e2e_log_has "Load Complete" && e2e_fail "A's start went through while B's player was not ready"

# B's game dies. The server drops its connection and frees its player; A's box of B goes,
# and A's start goes through.
# Its X server stays until the end, when the run's clean-up reaps both.
kill -9 "$B_GPID"
dropped() { tr -d '\0' < "$E2E_WORK/server/server_log.txt" 2>/dev/null | grep -F "Kill Socket:Killed Player" > /dev/null; }
e2e_wait "the server dropping B" 60 dropped
# B's box is gone from A's screen: A's box and the free one close up around the centre.
use A
b_box_gone() { ! e2e_is "$1" 640 263 orange && e2e_is "$1" 325 263 orange && e2e_is "$1" 955 263 orange; }
e2e_step A_b_box_gone b_box_gone
e2e_key 1
e2e_wait_log "Load Complete"
shot A loading
e2e_note "A's start went through once B's game was gone"
