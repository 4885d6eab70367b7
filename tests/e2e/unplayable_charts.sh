#!/usr/bin/env bash
# Songs whose charts cannot be played, chosen by a person on the keyboard at song
# select: a chart of 0 bytes and a chart that is a FIFO (never opened: a read would
# block the game). Each is refused on screen with the message box, which Back takes
# away; the game goes on. In a new playlist the empty chart is refused the same way and
# stays out, so the playlist, still empty, does not start; the short song goes in, and
# the playlist then starts on player select, where the keyboard joins and is offered
# the song's parts. The list also holds a song whose "song.ini" names no song (its row
# shows the folder's name) with a play count and a length as large as the file holds.
# Last, the short song's chart is made a FIFO while its part is chosen: the load is
# refused back at song select with the same message, and the song's files stay as they were.
#   unplayable_charts.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

# Sorted by name: the nameless song first (shown as "a_nameless"), then "A Blank
# Chart", "A Piped Chart", "A Short Rehearsal", then the demo songs.
music=$E2E_RUN/music
"$fixture" song "$music/a_short_rehearsal" || e2e_fail "writing the short song"
mkdir -p "$music/a_blank" "$music/a_pipe" "$music/a_nameless"
printf '[song]\nname = A Blank Chart\nartist = The Test Bench\n' > "$music/a_blank/song.ini"
: > "$music/a_blank/notes.mid"
printf '[song]\nname = A Piped Chart\nartist = The Test Bench\n' > "$music/a_pipe/song.ini"
mkfifo "$music/a_pipe/notes.mid" || e2e_fail "making the FIFO"
printf '[song]\ncount = 2147483647\nsong_length = 2147483000\n' > "$music/a_nameless/song.ini"
cp "$music/a_short_rehearsal/notes.mid" "$music/a_nameless/notes.mid"

# Launched as e2e_launch does, less its check of the files read: the song scan meets
# the FIFO, and says in the log that it left it unread, as it should.
e2e_start_x
e2e_start_game
e2e_wait_log "Loading: Complete"
e2e_wait_log "Not a regular file, not read: $music/a_pipe/notes.mid"
e2e_wait_songs
e2e_step main_menu e2e_is_main_menu
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"
e2e_key 1
e2e_step song_select e2e_is_first_song

# The song row lit at y (the list's rows stand 28 px apart, the first song's at 301),
# probed left of where the message box stands,
# and the message box: the orange top edge of its panel across the list.
row_lit() { e2e_is "$2" 200 "$1" orange; }
message() { e2e_is "$1" 400 225 orange && e2e_is "$1" 900 225 orange; }
refused_at() { row_lit "$1" "$2" && message "$2"; }
cleared_at() { row_lit "$1" "$2" && ! message "$2"; }
blank_row=329
pipe_row=357
short_row=385

# The empty chart: refused on screen, and the log says why.
e2e_key Down
e2e_step on_blank cleared_at "$blank_row"
e2e_key 1
e2e_step blank_refused refused_at "$blank_row"
e2e_wait_log "Song select: the chosen song's chart is empty (0 bytes)"
e2e_key 2
e2e_step blank_cleared cleared_at "$blank_row"

# The FIFO: refused alike, and the game, which never opened it, goes on.
e2e_key Down
e2e_step on_pipe cleared_at "$pipe_row"
e2e_key 1
e2e_step pipe_refused refused_at "$pipe_row"
e2e_wait_log "Song select: the chosen song's chart is not a regular file"
e2e_key 2
e2e_step pipe_cleared cleared_at "$pipe_row"

# A new playlist (the first row): the empty chart is refused and stays out.
e2e_key Up Up Up Up 1
sleep 1
e2e_shot new_playlist
e2e_key Down Down Down
e2e_step playlist_on_blank cleared_at "$blank_row"
e2e_key 1
e2e_step playlist_blank_refused refused_at "$blank_row"
e2e_key 2
e2e_step playlist_blank_cleared cleared_at "$blank_row"
# The list is empty: its first row ends the playlist and nothing starts.
e2e_key Up Up Up 1
sleep 2
e2e_shot empty_playlist_not_started
[ "$(e2e_log_count "Song select: the chosen song has no part to play")" -eq 3 ] ||
  e2e_fail "the three refusals were not logged"
# Still song select: a Down lights the nameless song's row.
e2e_key Down Down
e2e_step still_song_select e2e_is_first_song

# A playlist of the short song: it starts, and the keyboard is offered its parts.
e2e_key Up Up 1
sleep 1
e2e_key Down Down Down Down Down
e2e_step playlist_on_short cleared_at "$short_row"
e2e_key 1
sleep 1
e2e_shot short_in_playlist
e2e_key Up Up Up Up Up 1
e2e_step player_select e2e_is_player_select
e2e_key 1
e2e_step joined e2e_is_joined_box

# While the part is chosen the short song's chart becomes a FIFO: the load refuses the
# song, song select says it has no part to play, and nothing of the song is written.
short=$music/a_short_rehearsal
kept=$(md5sum "$short/song.ini" "$short/vl.dat" 2>&1)
rm -f "$short/notes.mid" && mkfifo "$short/notes.mid" || e2e_fail "making the short song's chart a FIFO"
e2e_key Down Down 1 1
e2e_key 1
e2e_wait_log "Song load stopped, the chart could not be read: $short/notes.mid"
e2e_step load_refused message
[ "$(e2e_log_count "Song select: the chosen song has no part to play")" -eq 4 ] ||
  e2e_fail "the refused load was not said at song select"
[ "$(md5sum "$short/song.ini" "$short/vl.dat" 2>&1)" = "$kept" ] || e2e_fail "the refused song's files were written"
# Back takes the message away: the playlist's first row is lit again (right of its text).
e2e_key 2
playlist_row_lit() { e2e_is "$1" 330 245 orange && ! message "$1"; }
e2e_step load_refusal_cleared playlist_row_lit
e2e_note "the unplayable charts were refused, the playlist played only the short song, and its chart taken away before the load was refused"
