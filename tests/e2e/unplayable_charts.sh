#!/usr/bin/env bash
# Songs whose charts hold nothing to play, chosen by a person on the keyboard at song
# select. A chart of 0 bytes and a chart that is a FIFO (never opened: a read would
# block the game) stop the choice without a word: no message box, no line of song
# select's in the log, and the list moves on at once. A chart with no part goes on to
# player select, where the keyboard's join takes no box, so Back leads straight back to
# song select. The list also holds a song whose "song.ini" names no song (its row shows
# the folder's name) with a play count and a length as large as the file holds. Last, a
# playlist of the short song starts, and its chart is made a FIFO while its part is
# chosen: the load is refused, an alert back at song select says the chart could not
# be read, and the song's files stay as they were.
#   unplayable_charts.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"

# Sorted by name: the nameless song first (shown as "a_nameless"), then "A Blank
# Chart", "A Piped Chart", "A Short Rehearsal", "A Silent Chart", then the demo songs.
music=$E2E_RUN/music
"$fixture" song "$music/a_short_rehearsal" || e2e_fail "writing the short song"
mkdir -p "$music/a_blank" "$music/a_pipe" "$music/a_nameless" "$music/a_silent"
printf '[song]\nname = A Blank Chart\nartist = The Test Bench\n' > "$music/a_blank/song.ini"
: > "$music/a_blank/notes.mid"
printf '[song]\nname = A Piped Chart\nartist = The Test Bench\n' > "$music/a_pipe/song.ini"
mkfifo "$music/a_pipe/notes.mid" || e2e_fail "making the FIFO"
printf '[song]\ncount = 2147483647\nsong_length = 2147483000\n' > "$music/a_nameless/song.ini"
cp "$music/a_short_rehearsal/notes.mid" "$music/a_nameless/notes.mid"
# A standard MIDI file of one track that holds only its end: a chart with no part.
printf '[song]\nname = A Silent Chart\nartist = The Test Bench\n' > "$music/a_silent/song.ini"
printf 'MThd\x00\x00\x00\x06\x00\x01\x00\x01\x01\xe0MTrk\x00\x00\x00\x04\x00\xff\x2f\x00' > "$music/a_silent/notes.mid"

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

# A song row lit at y (the list's rows stand 28 px apart, the first song's at 301) with
# no message box over the list (the orange top edge of its panel).
message() { e2e_is "$1" 400 225 orange && e2e_is "$1" 900 225 orange; }
lit_alone() { e2e_is "$2" 200 "$1" orange && ! message "$2"; }
blank_row=329
pipe_row=357
short_row=385
silent_row=413

# The empty chart, then the FIFO: each confirm is followed by a Down, which lights the
# next row only if song select still has the keys and nothing stands over the list.
e2e_key Down
e2e_step on_blank lit_alone "$blank_row"
e2e_key 1 Down
e2e_step blank_passed_over lit_alone "$pipe_row"
e2e_key 1 Down
e2e_step pipe_passed_over lit_alone "$short_row"
e2e_log_has "Song select:" && e2e_fail "song select wrote a line of its own for a chart it could not read"

# The chart with no part: player select, where the join takes no box and Back leaves.
e2e_key Down
e2e_step on_silent lit_alone "$silent_row"
e2e_key 1
e2e_step silent_at_player_select e2e_is_player_select
e2e_key 1 2
e2e_step silent_back_at_song_select lit_alone "$silent_row"

# A playlist of the short song (rows 0 and 1 are the option rows above the nameless
# song): it starts on player select, where the keyboard joins.
e2e_key Up Up Up Up Up Up 1
playlist_row_lit() { e2e_is "$1" 330 245 orange && ! message "$1"; }
e2e_step new_playlist playlist_row_lit
e2e_key Down Down Down Down Down
e2e_step playlist_on_short lit_alone "$short_row"
# Chosen, then back up to the first row, which launches the list: player select shows
# only if the song went in (an empty list's first row ends the playlist instead).
e2e_key 1 Up Up Up Up Up 1
e2e_step player_select e2e_is_player_select
e2e_key 1
e2e_step joined e2e_is_joined_box

# While the part is chosen the short song's chart becomes a FIFO: the load refuses the
# song, an alert says its chart could not be read, and nothing of the song is written.
short=$music/a_short_rehearsal
kept=$(md5sum "$short/song.ini" "$short/vl.dat" 2>&1)
rm -f "$short/notes.mid" && mkfifo "$short/notes.mid" || e2e_fail "making the short song's chart a FIFO"
e2e_key Down Down 1 1
e2e_key 1
e2e_wait_log "Song load stopped, the chart could not be read: $short/notes.mid"
e2e_wait_log "Alert! The song's chart could not be read: \"A Short Rehearsal\""
# The alert's panel (its orange edge at both ends) over song select.
alert_panel() { e2e_is "$1" 300 226 orange && e2e_is "$1" 980 226 orange; }
e2e_step load_refused alert_panel
[ "$(md5sum "$short/song.ini" "$short/vl.dat" 2>&1)" = "$kept" ] || e2e_fail "the refused song's files were written"
e2e_note "charts with nothing to play stopped or went on as chosen, and a chart taken away before the load was told by an alert"
