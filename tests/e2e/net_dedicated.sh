#!/usr/bin/env bash
# A velorin_server hosts as a game does: it registers with the loopback stand-in for
# the web service, two games join it by address, meet in its lobby (the first one in
# leads), chat, and play the short song together to its end, each result showing both
# players. Screenshots of both games go into the output folder. Only 127.0.0.1 is used.
#   net_dedicated.sh <run folder> <output folder> <fixture tool>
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

# The server in a folder of its own, with its settings.
mkdir -p "$E2E_WORK/server/settings"
cp "$E2E_RUN/velorin_server" "$E2E_WORK/server/"
e2e_write_settings "$E2E_WORK/server/settings/config.ini" \
  'LASTPORT = "%s"\nSERVERNAME = "Den"\nSERVERDESC = "Dedicated"\n' "$port"
"$E2E_WORK/server/velorin_server" > "$E2E_OUT/server_stdout.txt" 2>&1 &
server=$!
running() { grep -q "Server Running..." "$E2E_OUT/server_stdout.txt"; }
e2e_wait "the dedicated server" 60 running
registered() { grep -q "POST /online/vl_server.php?page=2" "$E2E_OUT/web_double.log"; }
e2e_wait "the dedicated server's registration" 60 registered

# Both games have the same short song (one hash on both sides); each game's player
# has a profile of her own, so each game stores the result.
song=a_short_rehearsal
"$fixture" song "$E2E_RUN/music/$song" || e2e_fail "writing the short song"
rm -f "$E2E_RUN"/music/*/vl.dat
B_RUN_DIR=$E2E_WORK/run_b
cp -r "$E2E_RUN" "$B_RUN_DIR"
"$fixture" profile "$E2E_RUN/profiles/Ann.dat" Ann || e2e_fail "writing Ann's profile"
"$fixture" profile "$B_RUN_DIR/profiles/Bea.dat" Bea || e2e_fail "writing Bea's profile"
e2e_write_settings "$E2E_RUN/settings/config.ini" \
  'LASTPORT = "%s"\nNETNAME = "Ann"\nLASTADDRESS = "127.0.0.1"\nUPDATECHECK = "FALSE"\nDEFAULTPROFILE = "profiles/Ann.dat"\n' "$port"
e2e_write_settings "$B_RUN_DIR/settings/config.ini" \
  'LASTPORT = "%s"\nNETNAME = "Bea"\nLASTADDRESS = "127.0.0.1"\nUPDATECHECK = "FALSE"\nDEFAULTPROFILE = "profiles/Bea.dat"\n' "$port"

net_start_games "$B_RUN_DIR"

# Each joins by address: the keyboard's joining press, Network, Direct Connect.
for g in A B; do
  use $g
  e2e_wait_log "Loading: Complete"
  e2e_key 1
  e2e_wait_log "Keyboard Detected Successfully"
  e2e_step ${g}_main_menu e2e_is_main_menu
  e2e_main_menu_to 3 ${g}_network_row
  e2e_key 1
  sleep 1
  e2e_key Down Down 1
  e2e_wait_log "Receive:Authenticated"
done
sleep 1
use A
e2e_key Down Down Down 1
xdotool type --delay 60 "hello den"
e2e_key Return
sleep 1.5
shot A lobby
shot B lobby
tr -d '\0' < "$E2E_WORK/server/server_log.txt" | grep -q "ComputerName:Bea" || e2e_fail "the server did not let Bea in"
# The console shows the program's own lines only, none of its log's.
if grep -q "ComputerName:" "$E2E_OUT/server_stdout.txt"; then e2e_fail "the server's console shows its log lines"; fi

# The leader (A) back up on Choose Song, then the song together.
use A
e2e_key Up
net_play_song_together "$E2E_WORK/server/server_log.txt"
