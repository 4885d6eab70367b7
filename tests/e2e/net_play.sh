# Sourced by the network runs once both games (A the leader, B) sit in the same lobby:
# the leader picks the short song "$song" (the first in song select) and starts; each
# game's keyboard player takes a box and readies; the song loads on both, both play it
# to its end from the server's start signal, each result shows both players, and each
# game stores the same band score for its own player ("Ann" on A, "Bea" on B). Needs
# the helpers use and shot of the run, and $fixture.
#   net_play_song_together <the server's log file>
net_play_song_together() {
  local server_log=$1 g p play players score_a score_b
  # The leader chooses the short song (the first in song select) and starts.
  use A
  e2e_key Down Down 1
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

  # Each game joins its keyboard player, chooses and readies. Every player select shows
  # its own player's box, the other game's player's box beside it and the free box at the
  # right, whose join prompt is lit; A's start waits until B's player is ready too.
  three_boxes() { e2e_is "$1" 991 374 orange && ! e2e_is "$1" 570 374 orange && ! e2e_is "$1" 143 374 orange; }
  for g in A B; do
    use $g
    e2e_key 1
    sleep 0.5
    e2e_key 1 1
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
  started() { [ -f "$server_log" ] && tr -d '\0' < "$server_log" | grep -qF "GameCheck:Game Start Signal Sent"; }
  e2e_wait "the start signal" "$E2E_TIMEOUT" started
  play=$E2E_WORK/play.xdo
  {
    echo "sleep 2.0"; echo "keydown 1"
    echo "sleep 1.96"; echo "keydown Return"; echo "sleep 0.08"; echo "keyup Return"
    for run in 2 3 4; do
      echo "sleep 2.42"; echo "keydown Return"; echo "sleep 0.08"; echo "keyup Return"
    done
    echo "sleep 1.0"; echo "keyup 1"
  } > "$play"
  players=
  for g in A B; do
    use $g
    xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
    xdotool - < "$play" &
    players="$players $!"
  done
  for p in $players; do wait "$p" || e2e_fail "xdotool could not play the song"; done
  shot A played
  shot B played

  # The song's end on both: the pass art over the boards, and a result panel over each
  # of the two boards (its orange top edge, its dark face below).
  passed_both() {
    e2e_is "$1" 640 249 orange && e2e_is "$1" 325 378 orange && e2e_is "$1" 325 386 dark &&
      e2e_is "$1" 955 378 orange && e2e_is "$1" 955 386 dark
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
