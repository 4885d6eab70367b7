#!/usr/bin/env bash
# A tour of every screen of the game at 1280x720, walked by key presses as a person
# would, with a screenshot of each in the output folder: the main menu, the options
# and each settings screen, calibration, the extras (achievements, credits, donate,
# the music studio), the network screens (the lobby of a hosted game, the server
# list), the career and its saves, practice, song select and the search, player
# select with one and with four players, song load, the board, the pause list and its
# four pages, the result, and the profile box and its editor. Each step waits for its
# screen; probes check what a player must be able to read and use there: cursors that
# stay on screen, pause pages that the board does not show through, the search's
# headers, field and lit field while typing, the button that starts a loaded song,
# the result's last line above the fret row. A probe that fails is reported and
# the tour goes on, so one run shows every screen; the run fails at its end.
#   screen_tour.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
. "$here/net_play.sh"
command -v python3 > /dev/null || e2e_skip "python3 is not installed"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
e2e_init "$1" "$2"
# TOUR_LANGUAGE (1 French, 2 Spanish, 3 Italian) and TOUR_DATE (a season's day) walk the
# same tour in another language or seasonal theme; a highlight then may not be orange.
[ -n "${TOUR_DATE:-}" ] && export VELORIN_DATE=$TOUR_DATE

web=
cleanup_tour() { [ -n "$web" ] && kill "$web" 2>/dev/null; e2e_cleanup; }
trap cleanup_tour EXIT

# A short song (first in song select, so a song runs to its end in seconds) and a
# career over it. No-fail mode keeps the unplayed song going to its end; the guest
# profile's result line ("No score saved: guest profile") is the longest the game
# writes for one player in English.
"$fixture" song "$E2E_RUN/music/a_short_rehearsal" || e2e_fail "writing the short song"
"$fixture" career "$E2E_RUN/careers/rehearsal_road" "$E2E_RUN/music/a_short_rehearsal" || e2e_fail "writing the career"
rm -f "$E2E_RUN"/music/*/vl.dat
e2e_write_settings "$E2E_RUN/settings/config.ini" \
  'NOFAILMODE = "1"\nLASTPORT = "%s"\nSERVERNAME = "Tour Room"\nLANGUAGE = "%s"\n' "$(net_free_port)" \
  "${TOUR_LANGUAGE:-0}"
# Three pads wait in the script until player select asks for four players.
pads=$E2E_WORK/pads.txt
printf 'pad 1\npad 1\npad 1\n' > "$pads"
export VELORIN_PAD_SCRIPT=$pads
pad_press() { echo "press $1 $2" >> "$pads"; sleep 0.15; echo "release $1 $2" >> "$pads"; sleep 0.25; }
net_start_web_double

e2e_launch
songs=$(find "$E2E_RUN/music" -mindepth 1 -maxdepth 1 -type d | wc -l)
e2e_wait_log "Gathered $songs Songs"

# Probes that fail are collected; the tour goes on and fails at its end.
faults=()
probe() {
  local what=$1
  shift
  "$@" "$E2E_LAST_SHOT" || { faults+=("$what ($(basename "$E2E_LAST_SHOT"))"); e2e_note "PROBE FAILED: $what"; }
}
# tour <name> [check]: waits until the screen differs from the last one (and passes
# the check, when given) and keeps it as the step's screenshot.
last_shot=
changed() { [ -z "$last_shot" ] || e2e_images_differ "$last_shot" "$1" 0.3; }
tour() {
  local name=$1
  shift
  sleep 0.6
  if [ $# -gt 0 ]; then e2e_step "$name" both changed "$@"; else e2e_step "$name" changed; fi
  last_shot=$E2E_LAST_SHOT
}
# snap <name>: a screen that may look as the last one did (a field opened for typing).
snap() { sleep 1; e2e_shot "$1"; last_shot=$E2E_LAST_SHOT; }
both() { local a=$1 b=$2; shift 2; "$a" "${@: -1}" && "$b" "$@"; }

# Probes of what a player reads and uses.
# No highlight reaches the screen's left edge on a row: the first pixels of the rows'
# band are not the cursor's orange.
off_left_edge() {
  local y
  for y in $(seq "$2" 6 "$3"); do e2e_is "$1" 3 "$y" orange && return 1; done
  return 0
}
no_bar_off_left() { off_left_edge "$3" "$1" "$2"; }
# Something is written in a region (text or a picture): drawn <x> <y> <w> <h> <png>.
drawn() { e2e_region_varied "$5" "$1" "$2" "$3" "$4" 3; }
# A region is a calm backing, nothing of the board or the screen under it showing
# through: its grey spreads less than 1 %. calm <x> <y> <w> <h> <png>.
calm() {
  local sd
  sd=$(convert "$5" -crop "$3x$4+$1+$2" +repage -colorspace Gray -format "%[fx:100*standard_deviation]" info:)
  awk -v s="$sd" 'BEGIN { exit !(s < 1) }'
}
# The result's last line stands above the fret row, whose rings (from y 566) would cut
# it off: its gold letters lie between y 546 and 560 (a line lower shows only its top).
result_line_above_frets() {
  local gold
  gold=$(convert "$1" -crop 160x14+560+546 +repage -fx "(r>b+0.16 && r>0.27)?1:0" -format "%[fx:mean*w*h]" info:)
  awk -v g="$gold" 'BEGIN { exit !(g >= 150) }'
}
# The search field is lit while the keyboard types into it: field_lit <png> <than png>.
field_lit() {
  local a b
  a=$(convert "$1" -crop 300x18+400+108 +repage -colorspace Gray -format "%[fx:100*mean]" info:)
  b=$(convert "$2" -crop 300x18+400+108 +repage -colorspace Gray -format "%[fx:100*mean]" info:)
  awk -v a="$a" -v b="$b" 'BEGIN { exit !(a > b + 3) }'
}

# ---- Legend labels and texts that fit their places --------------------------------
# The controls legend along the bottom: six slots (green, red, orange, start, select,
# left/right), each an icon and its label; an empty label hides its icon. Their icons'
# middles at 720 lines, x: 67 270 474 678 882 1075, y 685.
legend_icons=(67 270 474 678 882 1075)
# legend_shows <pattern> <png>: which slots show a hint, one digit a slot ("110100":
# confirm, back and profile), as each screen's legend names them.
legend_shows() {
  local i want shown
  for i in 0 1 2 3 4 5; do
    want=${1:$i:1}
    shown=0
    e2e_region_varied "$2" $((legend_icons[i] - 8)) 677 16 16 5 && shown=1
    [ "$shown" = "$want" ] || { e2e_note "legend slot $i: shown $shown, the screen's legend says $want"; return 1; }
  done
}
# No label runs into the next slot: the strips of 3 pixels just left of each shown
# icon (the icon is 34 wide; a label ends a space before it) hold nothing but the
# legend's band, beside the label and beside the key's name.
legend_labels_fit() {
  local i x
  for i in 1 2 3 4 5; do
    e2e_region_varied "$1" $((legend_icons[i] - 8)) 677 16 16 5 || continue
    x=$((legend_icons[i] - 20))
    calm "$x" 675 3 18 "$1" && calm "$x" 694 3 14 "$1" || { e2e_note "a label runs under icon $i"; return 1; }
  done
}
# contrast_over <bar x> <bar y> <text x> <text y> <w> <h> <png>: the text drawn in the
# region stands out from the bar's colour at the given point by 4.5:1 or more (the
# letters' most distinct pixel against the bar, relative luminance).
contrast_over() {
  { convert "$7" -crop "1x1+$1+$2" +repage txt:-; convert "$7" -crop "$5x$6+$3+$4" +repage txt:-; } |
    python3 -c '
import re, sys
def lum(r, g, b):
    f = lambda c: c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * f(r / 255) + 0.7152 * f(g / 255) + 0.0722 * f(b / 255)
px = [tuple(int(v) for v in m.groups()) for m in re.finditer(r"\((\d+),(\d+),(\d+)", sys.stdin.read())]
bar = lum(*px[0])
ratio = max((max(lum(*p), bar) + 0.05) / (min(lum(*p), bar) + 0.05) for p in px[1:])
print("contrast %.1f:1" % ratio)
sys.exit(0 if ratio >= 4.5 else 1)'
}
# The chat row typed on the lobby's Send row (the fourth, three below the first row the
# lobby opens on): a full line of 70 ordinary letters shows whole, every letter typed
# seen, and ends on its cursor bar. Rubbed out, a line of 70 of the widest letters is
# sent instead: it is one row of the chat, across the page.
typed_chat="Ready when you are, the drums are mine and the next song is a fast one"
long_chat="WWWWWWWWW MMMMMMMMM WWWWWWWWW MMMMMMMMM WWWWWWWWW MMMMMMMMM WWWWWWWWWW"
lobby_chat() {
  e2e_key Down Down Down 1
  xdotool type --delay 40 "$typed_chat"
  snap lobby_typing
  probe "lobby: the typed line's last letters show" drawn 600 256 100 16
  probe "lobby: the typed line stays on its cursor bar" calm 775 264 120 16
  probe "lobby: the typed line reads on its bar" contrast_over 300 262 300 265 460 14
  xdotool key --delay 40 --repeat 70 BackSpace
  xdotool type --delay 40 "$long_chat"
  e2e_key Return
  tour lobby_chat
  probe "lobby: a long chat line starts its row" drawn 80 392 300 14
  probe "lobby: a long chat line runs on in its row" drawn 700 392 200 14
  probe "lobby: a long chat line takes one row" calm 80 410 1000 14
}
# Song select's function button on the score filter: in Spanish its label is among the
# legend's longest ("Filtrar puntuaciones") and must end before the next icon.
song_select_filter() {
  e2e_key Right
  snap song_select_filter
  probe "song select: the score filter's label fits its slot" legend_labels_fit
  e2e_key Left
  sleep 0.5
}
# capitals_at_least <px> <x> <y> <png>: the capital letter whose box starts at x, y
# (8 x 18 pixels) draws at least that many rows brighter than 45 % grey: what a
# player sees of its height, dim letters losing their faint edge rows.
capitals_at_least() {
  local rows
  rows=$(convert "$4" -crop "8x18+$2+$3" +repage -colorspace Gray -threshold 45% -trim -format '%h' info: 2>/dev/null)
  [ "${rows:-0}" -ge "$1" ] || { e2e_note "capitals $rows px high, under $1"; return 1; }
}
# After the walk: each screen's legend as its screen names it, and no label under the
# next icon, on the screenshots of the walk. The main menu's is read on its return from
# the options: at its first showing the start-up screen may still be fading out over it.
legend_probes() {
  local entry name pattern shot
  for entry in main_menu_after_options:110111 options:110100 credits:110100 donate:110100 lobby:110111 server_list:110110 \
    career_saves:110110 song_select:111111 search:110111 player_select:110110; do
    name=${entry%%:*} pattern=${entry##*:}
    shot=$(ls "$E2E_OUT"/[0-9][0-9]_"$name".png 2>/dev/null | head -1)
    [ -n "$shot" ] || { faults+=("legend: no screenshot of $name"); continue; }
    E2E_LAST_SHOT=$shot
    probe "$name: the legend names its buttons" legend_shows "$pattern"
    probe "$name: legend labels fit their slots" legend_labels_fit
  done
  # The body text's capitals draw 8 pixels high: so do the key names' (the profile
  # key "P"), the credits' lines and the chat's.
  E2E_LAST_SHOT=$(ls "$E2E_OUT"/[0-9][0-9]_options.png | head -1)
  probe "legend: a key's name as tall as the body text" capitals_at_least 8 695 692
  E2E_LAST_SHOT=$(ls "$E2E_OUT"/[0-9][0-9]_credits.png | head -1)
  probe "credits: a line as tall as the body text" capitals_at_least 8 641 338
  E2E_LAST_SHOT=$(ls "$E2E_OUT"/[0-9][0-9]_lobby_chat.png | head -1)
  probe "lobby: a chat line as tall as the body text" capitals_at_least 8 80 390
  E2E_LAST_SHOT=$(ls "$E2E_OUT"/[0-9][0-9]_display.png | head -1)
  probe "display: the highlighted row's value reads on its bar" contrast_over 650 145 691 140 60 12
  probe "display: the highlighted row's name reads on its bar" contrast_over 650 145 515 140 75 12
}
# -------------------------------------------------------------------------------------

# Keys of the default keyboard layout: 1 green (confirm), 2 red (back), 5 orange
# (search), Esc the select button, p the start button (the profile box), arrows move.
e2e_step main_menu e2e_is_main_menu
last_shot=$E2E_LAST_SHOT
e2e_key 1
e2e_wait_log "Keyboard Detected Successfully"

# The options (fifth row) and the screens its first four rows open.
e2e_main_menu_to 4 main_menu_options_row
e2e_key 1
tour options
for screen in display audio calibration osd; do
  e2e_key 1
  tour "$screen"
  probe "$screen: its first row's description at entry" drawn 340 505 600 115
  e2e_key 2
  tour "options_after_$screen"
  e2e_key Down
done
e2e_key 2
tour main_menu_after_options e2e_is_main_on_options

# A panel stands centred on the title above it: on one pixel row (y) through the panel's
# plain face, the run of the face's colour about the title's middle reaches as far left
# as right, within 12 pixels. The title's middle is that of its gold letters.
panel_centred_on_title() {
  local y=$1 png=$2 box cx
  box=$(convert "$png" -crop 880x24+200+42 +repage -fx "(r>0.5 && r>b+0.25)?1:0" -format "%@" info:) || return 1
  cx=$(echo "$box" | awk -F'[x+]' '$1 > 0 { print int(200 + $3 + $1 / 2) }')
  [ -n "$cx" ] || return 1
  convert "$png" -crop 1280x1+0+"$y" +repage -depth 8 txt:- | awk -v cx="$cx" '
    NR > 1 { split($1, p, ","); split($2, c, /[(,)]/); r[p[1]] = c[2]; g[p[1]] = c[3]; b[p[1]] = c[4] }
    function face(x) { return (r[x] - r[cx])^2 <= 16 && (g[x] - g[cx])^2 <= 16 && (b[x] - b[cx])^2 <= 16 }
    END {
      for (left = cx; left > 0 && face(left - 1); left--) {}
      for (right = cx; right < 1279 && face(right + 1); right++) {}
      d = (left + right) / 2 - cx
      exit !(d * d <= 144)
    }'
}

# The extras (sixth row): achievements, credits, donate, the music studio.
e2e_main_menu_to 5 main_menu_extras_row
e2e_key 1
tour extras
e2e_key 1
tour achievements
probe "achievements: the panel centred on its title" panel_centred_on_title 560
probe "achievements: the cursor stays on screen" no_bar_off_left 150 560
# All 23 achievements can be reached on their screen: Down walks the cursor to the last,
# the list of twelve rows following it, so that the cursor's bar stands on the list's
# last row (y 439) with its name drawn, no longer on its first (y 188).
last_achievement_lit() { e2e_is "$1" 470 439 orange && ! e2e_is "$1" 470 188 orange; }
e2e_key $(printf 'Down %.0s' $(seq 22))
tour achievements_last last_achievement_lit
probe "achievements: the last one's name on the cursor" drawn 336 431 150 16
probe "achievements: the last one's cursor stays on screen" no_bar_off_left 150 560
e2e_key 2
tour extras_after_achievements
row=1
for screen in credits donate; do
  e2e_walk_to "$row" "extras_${screen}_row" e2e_extras_row
  e2e_key 1
  row=$((row + 1))
  tour "$screen"
  e2e_key 2
  tour "extras_after_$screen"
done
e2e_walk_to 3 extras_studio_row e2e_extras_row
e2e_key 1
tour studio
e2e_key Right Right Right Right Right Right Right Right 1
tour studio_song_list
e2e_key 1
tour studio_playing e2e_is_studio_song
probe "studio: the cursor stays on screen" no_bar_off_left 100 600
# Up: the cursor on the stems' buttons; Down: back on the controls.
e2e_key Up
tour studio_stems
e2e_key Down
e2e_key 2
tour extras_after_studio
e2e_key 2
tour main_menu_after_extras

# The network screens (fourth row): hosting opens the lobby; the server list.
e2e_main_menu_to 3 main_menu_network_row
e2e_key 1
tour network
# The last of the thirteen rows: its description stands under the rows like the first's.
e2e_key Down Down Down Down Down Down Down Down Down Down Down Down
tour network_last_row
probe "network: the last row's description under the rows" drawn 250 505 350 26
e2e_key Up Up Up Up Up Up Up Up Up Up Up 1
e2e_wait_log "Receive:Authenticated"
tour lobby
lobby_chat
# Leaving asks first.
e2e_key 2
tour lobby_leave
e2e_key 1
tour network_after_lobby
e2e_key Up 1
e2e_wait "the server list download" 60 grep -q "GET /online/vl_server.php" "$E2E_OUT/web_double.log"
tour server_list
e2e_key 2
tour network_after_server_list
e2e_key 2
tour main_menu_after_network

# The career (second row) and its saves.
e2e_key Up Up 1
tour career
probe "career: the cursor stays on screen" no_bar_off_left 200 240
e2e_key 1
tour career_saves
probe "career saves: the cursor stays on screen" no_bar_off_left 190 230
# A list's cursor is seen: a bar of the accent's orange fills at least a quarter of the
# active row's band. cursor_bar <x> <y> <w> <h> <png>.
cursor_bar() {
  local share
  share=$(convert "$5" -crop "$3x$4+$1+$2" +repage -fx "(r>=0.47 && g>=0.27 && g<=0.67 && b<=0.35 && r>b+0.23)?1:0" -format "%[fx:mean]" info:)
  awk -v s="$share" 'BEGIN { exit !(s >= 0.25) }'
}
e2e_key 1
tour career_form
probe "career form: a cursor on its first row" cursor_bar 420 300 440 18
e2e_key 2
tour career_saves_after_form
e2e_key 2
tour career_after_saves
e2e_key 2
tour main_menu_after_career

# Practice (third row): the short song, alone, its board and the practice menu.
e2e_key Down 1
tour practice_song_select
e2e_key 1
tour practice_player_select
e2e_key 1 1 1 1
e2e_wait_log "Load Complete"
tour practice_song_load e2e_is_song_load
e2e_key 1
tour practice_board e2e_is_board
e2e_key p
tour practice_menu
# Exit (the last row) leaves for song select; Back from there for the main menu.
e2e_key Down Down Down Down Down Down Down Down 1
tour practice_song_select_after
e2e_key 2
tour main_menu_after_practice

# Quickplay (first row): song select and the search (typing on, a few letters, off).
e2e_key Up Up 1
tour song_select
probe "song select: the cursor stays on screen" no_bar_off_left 230 400
song_select_filter
e2e_key 5
tour search
search_shot=$E2E_LAST_SHOT
probe "search: the cursor stays on screen" no_bar_off_left 220 600
probe "search: column headers over the hits" drawn 75 195 300 14
probe "search: a field after Find:" e2e_region_varied "$E2E_LAST_SHOT" 400 96 20 44 3
e2e_key Escape
snap search_typing
probe "search: the field lights up for typing" field_lit "$E2E_LAST_SHOT" "$search_shot"
e2e_key r e
tour search_typed
e2e_key Return 2
tour song_select_after_search

# One player: the short song (the first), its load, the pause list and each of its four
# pages, its board, then the song to its end and the result. P follows Confirm at once,
# so the song is held from its first second while the pages are toured: a busy
# machine's slow screenshots never find the short song over before its pause.
e2e_key 1
tour player_select e2e_is_player_select
e2e_key 1
tour player_select_one e2e_is_joined_box
e2e_key 1 1 1
e2e_wait_log "Load Complete"
# The screen says "Please wait" a while after the log's line on a busy machine: the
# step waits for the button that starts the song.
song_load_ready() { e2e_is_song_load "$1" && drawn 590 632 80 40 "$1"; }
tour song_load song_load_ready
probe "song load: the button that starts the song" drawn 590 632 80 40
# Start is pressed once the song-load screen has gone: pressed with the confirm in one
# slow frame, the song-load screen would take it as its own.
e2e_key 1
song_load_gone() { ! e2e_is_song_load "$1"; }
e2e_step song_load_left song_load_gone
e2e_key p
tour pause e2e_is_pause_list
e2e_key Down Down Down 1
tour pause_game_options
probe "pause game options: no board through the page" calm 430 545 420 45
e2e_key 2
tour pause_after_game_options e2e_is_pause_list
for page in profile_options song_options achievements; do
  e2e_key Down 1
  tour "pause_$page"
  probe "pause $page: no board through the page" calm 430 545 420 45
  e2e_key 2
  tour "pause_after_$page" e2e_is_pause_list
done
# Resume: the board, then the unplayed song runs to its end, where the pass art stands
# over the board.
e2e_key Up Up Up Up Up Up 1
tour board e2e_is_board_or_song_end
passed_art() { e2e_is "$1" 640 249 orange && e2e_is "$1" 700 249 orange; }
tour result passed_art
sleep 2.5
e2e_shot result_settled
last_shot=$E2E_LAST_SHOT
probe "result: its last line above the fret row" result_line_above_frets
# No line of the accent's orange runs across the result's rows (the notes down to the
# time), where it would cut through the letters of a row: no pixel row there is half
# orange.
no_line_across_rows() {
  convert "$1" -crop 240x128+520+418 +repage -fx "(r>=0.47 && g>=0.27 && g<=0.75 && b<=0.4 && r>b+0.23)?1:0" \
    -scale 1x128\! -depth 8 txt:- | awk 'NR > 1 { split($2, c, /[(,)]/); if (c[2] >= 128) found = 1 } END { exit found }'
}
probe "result: no line through its rows" no_line_across_rows
e2e_key 1
tour song_select_after_result

# Four players: the keyboard and the three scripted pads each take a box.
e2e_key 1
tour player_select_again e2e_is_player_select
e2e_key 1
for pad in 0 1 2; do pad_press $pad a; done
three_pads() { [ "$(e2e_log_count "XInput Gamepad Detected Successfully")" -ge 3 ]; }
e2e_wait "the three scripted pads identified" "$E2E_TIMEOUT" three_pads
for pad in 0 1 2; do pad_press $pad a; done
four_joined() { e2e_is "$1" 1078 374 orange && ! e2e_is "$1" 890 374 orange; }
tour player_select_four four_joined

# The profile box of the keyboard's player, and its editor on a new profile.
e2e_key p
tour profile_box
e2e_key Up Up Up Up Down 1
tour profile_editor
e2e_key 2
tour profile_editor_closed

legend_probes

if [ ${#faults[@]} -gt 0 ]; then
  printf 'probe failed: %s\n' "${faults[@]}" >&2
  e2e_fail "${#faults[@]} probe(s) failed"
fi
e2e_note "screen tour passed"
