# Sourced by the network runs: two games on one machine (A the leader, B), each on an
# X server of its own, a loopback stand-in for the web service, and the song the two
# play together once both sit in the same lobby. Only 127.0.0.1 is used.

# The globals of e2e_lib belong to one game at a time: keep saves them under a game's
# name, use brings that game's back, shot takes a screenshot of one game.
keep() { eval "${1}_RUN=\$E2E_RUN; ${1}_LOG=\$E2E_LOG; ${1}_GPID=\${E2E_GPID:-}; ${1}_WIN=\${E2E_WIN:-}; ${1}_X=\${E2E_XPID:-}; ${1}_DISPLAY=\${DISPLAY:-}"; }
use() { eval "E2E_RUN=\$${1}_RUN; E2E_LOG=\$${1}_LOG; E2E_GPID=\$${1}_GPID; E2E_WIN=\$${1}_WIN; E2E_XPID=\$${1}_X; export DISPLAY=\$${1}_DISPLAY"; }
shot() { use "$1"; e2e_shot "$1_$2"; }

# net_start_web_double [arguments of web_double.py]: the stand-in, logging into the
# output folder; the games reach it through VELORIN_WEB_HOST. Sets web (its pid).
net_start_web_double() {
  python3 "$here/web_double.py" "$E2E_WORK/web_port" "$@" 2> "$E2E_OUT/web_double.log" &
  web=$!
  e2e_wait "the web double" 30 test -s "$E2E_WORK/web_port"
  export VELORIN_WEB_HOST=127.0.0.1:$(cat "$E2E_WORK/web_port")
}

# A TCP port of the loopback that nothing listens on.
net_free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# net_start_games <B's run folder>: game A from the run folder, then game B from its own.
net_start_games() {
  e2e_start_x
  e2e_start_game
  keep A
  E2E_RUN=$1; E2E_LOG=$1/game_log.txt; E2E_GPID=; E2E_WIN=
  e2e_start_x
  e2e_start_game
  keep B
}

# Ends game B and its X server (its log kept as game_log_b.txt), then game A with the
# rest of the run through e2e_cleanup.
net_stop_games() {
  if [ -n "${B_GPID:-}" ]; then
    use B; e2e_stop_game
    cp "$E2E_LOG" "$E2E_OUT/game_log_b.txt" 2>/dev/null || true
    [ -n "${E2E_XPID:-}" ] && kill "$E2E_XPID" 2>/dev/null && wait "$E2E_XPID" 2>/dev/null
  fi
  [ -n "${A_RUN:-}" ] && use A
  e2e_cleanup
}

# net_play_song_together <the server's log file>: with both games in the same lobby,
# the leader picks the short song "$song" (the first in song select) and starts; each
# game's keyboard player takes a box and readies; the song loads on both, both play it
# to its end from the server's start signal, each result shows both players, and each
# game stores the same band score for its own player ("Ann" on A, "Bea" on B). Needs
# $song and $fixture of the run.
net_play_song_together() {
  local server_log=$1 g p play players score_a score_b
  # The leader chooses the short song (the first in song select) and starts. The
  # leader's cursor rests on Choose Song while the start is greyed (until most players
  # are ready).
  use A
  e2e_key 1
  sleep 1
  shot A song_select
  e2e_key 1
  sleep 3
  shot A song_chosen
  shot B song_checked
  use A
  e2e_key Up Up 1
  sleep 2
  shot A started
  shot B started

  # Each game joins its keyboard player, chooses the guitar (two rows below the drums
  # the keyboard starts on) and readies. Every player select shows its own player's box,
  # the other game's player's box beside it and the free box at the right, whose join
  # prompt is lit; A's start waits until B's player is ready too.
  three_boxes() { e2e_is "$1" 991 374 orange && ! e2e_is "$1" 570 374 orange && ! e2e_is "$1" 143 374 orange; }
  for g in A B; do
    use $g
    e2e_key 1
    sleep 0.5
    e2e_key Down Down 1 1
    sleep 0.5
  done
  for g in A B; do
    use $g
    e2e_step ${g}_both_players three_boxes
  done
  use A
  e2e_key 1
  for g in A B; do
    use $g
    e2e_wait_log "Load Complete"
  done
  shot A loaded
  shot B loaded
  for g in A B; do
    use $g
    [ "$(e2e_log_count "Creating Board:")" -eq 2 ] || e2e_fail "game $g did not build a board for each player"
  done

  # Online the song starts for both at the server's start signal, once both games are
  # ready. From there each plays one xdotool timeline (the green fret held, a strum on the
  # centre of each run of notes; each run is about a second wide, which absorbs the lag
  # of a loaded machine).
  # Everything the timelines need is made ready first, each window focused, and the
  # signal is watched closely, so that both start as soon as it is sent: on a busy
  # machine each program started between the signal and a timeline shifts its presses.
  play=$E2E_WORK/play.xdo
  {
    echo "sleep 2.0"; echo "keydown 1"
    e2e_short_song_strums
  } > "$play"
  for g in A B; do
    use $g
    xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
  done
  started() { [ -f "$server_log" ] && tr -d '\0' < "$server_log" | grep -F "GameCheck:Game Start Signal Sent" > /dev/null; }
  local waited=$SECONDS
  until started; do
    [ $((SECONDS - waited)) -lt "$E2E_TIMEOUT" ] || e2e_fail "waited ${E2E_TIMEOUT}s for the start signal"
    sleep 0.05
  done
  players=
  for g in A B; do
    use $g
    xdotool - < "$play" &
    players="$players $!"
  done
  for p in $players; do wait "$p" || e2e_fail "xdotool could not play the song"; done
  shot A played
  shot B played

  # The song's end on both: the pass art over the boards, and a result box over each of
  # the two boards: the flat face of its bands (27, 31, 53 as drawn) at its top left and
  # bottom right corners, and its rows of text between.
  band_face() {
    local rgb
    rgb=$(e2e_pixel "$1" "$2" "$3") || return 1
    set -- $rgb
    [ "$1" -ge 21 ] && [ "$1" -le 33 ] && [ "$2" -ge 25 ] && [ "$2" -le 37 ] && [ "$3" -ge 47 ] && [ "$3" -le 59 ]
  }
  passed_both() {
    e2e_is "$1" 640 249 orange &&
      band_face "$1" 200 390 && band_face "$1" 450 530 && e2e_region_varied "$1" 230 420 200 100 10 &&
      band_face "$1" 830 390 && band_face "$1" 1080 530 && e2e_region_varied "$1" 860 420 200 100 10
  }
  for g in A B; do
    use $g
    e2e_step ${g}_result passed_both
  done

  # Each game stored its own player's result for the two of them, the band's score,
  # counted from both players' notes.
  band_score() {
    local result score
    result=$("$fixture" scores "$2/music/$song" | grep "^$1,2,") || e2e_fail "no result of $1 for two players in $2"
    IFS=, read -r _ _ score _ <<< "$result"
    echo "$score"
  }
  score_a=$(band_score Ann "$A_RUN")
  score_b=$(band_score Bea "$B_RUN")
  e2e_note "the band's score: $score_a on Ann's game, $score_b on Bea's"
  [ -n "$score_a" ] && [ -n "$score_b" ] && [ "$score_a" -gt 0 ] && [ "$score_b" -gt 0 ] || e2e_fail "a game stored no score: $score_a, $score_b"
  [ "$score_a" -eq "$score_b" ] || e2e_fail "the two games counted the band's score apart: $score_a, $score_b"
}
