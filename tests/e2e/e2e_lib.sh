# Helpers for driving the real game as a person would: its own X server, key presses
# through xdotool, screenshots with ImageMagick, waits on the game's log.
# Source this file, then call e2e_init <run folder> <output folder>.
# Every wait is on a condition (a log line, a window) with a generous bound, so a busy
# machine only makes the test slower.

E2E_TIMEOUT=${E2E_TIMEOUT:-180}   # seconds any single wait may take before it is a hang
E2E_SHOT=0
E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

e2e_fail() { echo "FAILED: $*" >&2; e2e_dump_log >&2; exit 1; }
# A missing tool skips the test, except in a continuous-integration run (CI=true), which
# installs every tool: there the missing tool is a fault of the set-up and fails.
e2e_skip() {
  if [ "${CI:-}" = true ]; then echo "FAILED: $* (CI=true: every test tool must be installed)" >&2; exit 1; fi
  echo "SKIPPED: $*"; exit 0
}
e2e_note() { echo "e2e: $*"; }

# Skips the whole test (a clear message, success) when a tool is missing; fails under CI=true.
e2e_require_tools() {
  local t
  for t in Xvfb xdotool import convert; do
    command -v "$t" > /dev/null || e2e_skip "$t is not installed (scripts/install-deps --test installs it)"
  done
  convert -version 2>/dev/null | grep -q ImageMagick || e2e_skip "convert is not ImageMagick's"
}

# e2e_init <run folder of the build> <output folder for the screenshots and logs>:
# skips or fails first when a tool is missing (e2e_require_tools).
e2e_init() {
  e2e_require_tools
  E2E_RUN_SRC=$1
  E2E_OUT=$2
  mkdir -p "$E2E_OUT"
  rm -f "$E2E_OUT"/*.png
  E2E_WORK=$(mktemp -d)
  trap e2e_cleanup EXIT
  # A run folder of its own: the game writes its settings, log, profiles and scores
  # beside itself. The big read-only content is linked, not copied.
  E2E_RUN=$E2E_WORK/run
  mkdir -p "$E2E_RUN"
  local entry name
  for entry in "$E2E_RUN_SRC"/*; do
    name=$(basename "$entry")
    case "$name" in
      data|themes) ln -s "$entry" "$E2E_RUN/$name" ;;
      game_log.txt) ;;
      *) cp -r "$entry" "$E2E_RUN/$name" ;;
    esac
  done
  rm -f "$E2E_RUN/settings/config.ini"
  E2E_LOG=$E2E_RUN/game_log.txt
  # A day of no season, so every run sees the default theme whatever day it runs on;
  # a run about the seasons sets its own day before it starts the game.
  export VELORIN_DATE=2026-06-15
  # A sanitizer build's leak check at the game's exit passes over what the system's
  # libraries (display driver, session bus, network) keep until then, and still fails
  # the run for the game's own leaks. A suppressions file of the caller's comes later
  # and wins.
  export LSAN_OPTIONS="suppressions=$E2E_LIB_DIR/../lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  # The software OpenGL driver is unloaded at exit before that check, which then
  # cannot name the library of the driver's own small leak (its frames read as another
  # library's or none): a sanitizer build's game is started with the driver loaded from
  # the start (after the sanitizer's runtime, which must come first), so it stays to
  # the end. Other programs of the run are started as they are.
  E2E_GAME_PRELOAD=
  local asan driver
  asan=$(ldd "$E2E_RUN_SRC/velorin" 2>/dev/null | awk '$1 ~ /^libasan/ { print $3 }')
  for driver in /usr/lib/*/dri/swrast_dri.so /usr/lib*/dri/swrast_dri.so; do
    [ -n "$asan" ] && [ -f "$driver" ] && E2E_GAME_PRELOAD="$asan $driver" && break
  done
}

# e2e_start_x: a fresh X server on a free display number. The server picks the number
# itself and writes it out, so runs started side by side never share one.
e2e_start_x() {
  local numberFile
  numberFile=$(mktemp "$E2E_WORK/display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3> "$numberFile" > "$E2E_WORK/xvfb.log" 2>&1 &
  E2E_XPID=$!
  e2e_wait "the X server's display number" 60 test -s "$numberFile"
  export DISPLAY=":$(tr -d '[:space:]' < "$numberFile")"
  e2e_wait "the X server" 60 xdpyinfo_ok
}
xdpyinfo_ok() { xdotool getdisplaygeometry > /dev/null 2>&1; }

# e2e_start_game [arguments]: the game of the run folder, started from the folder above
# it, as users and the launchers start it from elsewhere (the game makes its own folder
# its working folder); waits for its window. An X server starved by a busy machine may
# not take the game's connection in time (the game then ends saying it found no
# display): such a start is made again, twice at most.
e2e_start_game() {
  local try
  for try in 1 2 3; do
    (cd "$(dirname "$E2E_RUN")" &&
       exec env -u SDL_VIDEODRIVER ${E2E_GAME_PRELOAD:+"LD_PRELOAD=$E2E_GAME_PRELOAD"} "./$(basename "$E2E_RUN")/velorin" "$@" \
         > "$E2E_WORK/stdout.txt" 2> "$E2E_WORK/stderr.txt") &
    E2E_GPID=$!
    e2e_wait "the game window" "$E2E_TIMEOUT" e2e_window_or_end
    kill -0 "$E2E_GPID" 2>/dev/null && break
    wait "$E2E_GPID" 2>/dev/null
    grep -q "No display to open the window on" "$E2E_WORK/stderr.txt" && [ "$try" -lt 3 ] ||
      e2e_fail "the game ended before its window showed"
    e2e_note "the game found no display (start $try); starting it again"
  done
  E2E_WIN=$(xdotool search --pid "$E2E_GPID" 2>/dev/null | tail -1)
}
e2e_window_or_end() {
  ! kill -0 "$E2E_GPID" 2>/dev/null || [ -n "$(xdotool search --pid "$E2E_GPID" 2>/dev/null)" ]
}

# e2e_launch: an X server, the game on it, and the wait until its loading is over; the
# start read every file of the game's folder (e2e_read_its_files).
e2e_launch() {
  e2e_start_x
  e2e_start_game
  e2e_wait_log "Loading: Complete"
  e2e_read_its_files
}

# Fails when the game's log tells of a file of its own it could not read or load. The
# version check's "Could Not Find ... Tag" lines tell of the web service's reply (none here,
# with no network), not of a file.
e2e_read_its_files() {
  local unread
  unread=$(tr -d '\0' < "$E2E_LOG" | grep -aE "cannot read|Could NOT open|Could Not Load|Could Not File File|Could Not Find|not read:|not loaded:" |
    grep -avE "Could Not Find (Latest Version|Info_[123]|URL) Tag") ||
    return 0
  e2e_fail "the game could not read files of its own: $unread"
}

# e2e_wait <what> <seconds> <command...>: runs the command until it succeeds.
e2e_wait() {
  local what=$1 bound=$2
  shift 2
  local start=$SECONDS
  until "$@"; do
    [ $((SECONDS - start)) -lt "$bound" ] || e2e_fail "waited ${bound}s for $what"
    sleep 0.2
  done
}

# e2e_wait_log <text> [seconds]: waits for a line of the game log holding the text.
e2e_wait_log() {
  local text=$1 bound=${2:-$E2E_TIMEOUT}
  e2e_wait "log line \"$text\"" "$bound" e2e_log_has "$text"
}
e2e_log_has() {
  [ -n "${E2E_GPID:-}" ] && ! kill -0 "$E2E_GPID" 2>/dev/null && e2e_fail "the game ended (waiting for \"$1\")"
  # grep reads to the end: with -q it would stop at the first match, and tr, still
  # writing, would end on SIGPIPE, which pipefail takes for a miss.
  [ -f "$E2E_LOG" ] && tr -d '\0' < "$E2E_LOG" | grep -F -- "$1" > /dev/null
}
# e2e_wait_songs: waits for the song scan to have gathered every song folder of music/.
e2e_wait_songs() {
  e2e_wait_log "Gathered $(find "$E2E_RUN/music" -mindepth 1 -maxdepth 1 -type d | wc -l) Songs"
}
# How many log lines hold the text.
e2e_log_count() {
  if [ -f "$E2E_LOG" ]; then tr -d '\0' < "$E2E_LOG" | grep -cF -- "$1" || true; else echo 0; fi
}
e2e_dump_log() { [ -f "${E2E_LOG:-}" ] && { echo "---- game log (tail) ----"; tr -d '\0' < "$E2E_LOG" | tail -40; }; }

# e2e_key <key...>: presses and releases each key in the game window, held long
# enough for a frame to see it. Press and release are one xdotool process, so a busy
# machine starting the second one late does not hold the key into the game's own
# repeat (half a second), which would press it again.
e2e_key() {
  local k
  for k in "$@"; do
    xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
    xdotool keydown "$k" sleep 0.15 keyup "$k"
    sleep 0.25
  done
}

# e2e_shot <name>: a screenshot of the whole screen into the output folder; prints its path.
e2e_shot() {
  E2E_SHOT=$((E2E_SHOT + 1))
  local file
  file=$E2E_OUT/$(printf '%02d' "$E2E_SHOT")_$1.png
  import -window root "$file" || e2e_fail "screenshot $1"
  E2E_LAST_SHOT=$file
  e2e_note "screenshot $file"
}

# e2e_pixel <png> <x> <y>: prints "r g b" (0-255) of one pixel.
e2e_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}
# e2e_region_varied <png> <x> <y> <w> <h> <min stddev %>: the region is not one flat
# colour (something is drawn there).
e2e_region_varied() {
  local sd
  sd=$(convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format "%[fx:100*standard_deviation]" info:)
  awk -v s="$sd" -v m="$6" 'BEGIN { exit !(s >= m) }'
}
# e2e_images_differ <a.png> <b.png> <min changed pixels %>: the two frames differ.
e2e_images_differ() {
  local diff
  diff=$(compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  local total=$((1280 * 720))
  awk -v d="$diff" -v t="$total" -v m="$3" 'BEGIN { exit !(100 * d / t >= m) }'
}

# Ends the game (SIGTERM, then SIGKILL after a minute) and waits for it.
e2e_stop_game() {
  [ -n "${E2E_GPID:-}" ] || return 0
  if kill -0 "$E2E_GPID" 2>/dev/null; then
    kill "$E2E_GPID" 2>/dev/null || true
    local start=$SECONDS
    while kill -0 "$E2E_GPID" 2>/dev/null && [ $((SECONDS - start)) -lt 60 ]; do sleep 0.2; done
    kill -9 "$E2E_GPID" 2>/dev/null || true
  fi
  wait "$E2E_GPID" 2>/dev/null
  E2E_GAME_RC=$?
  E2E_GPID=
}

# e2e_wait_exit <what>: waits until the game ends by itself (no signal is sent to it)
# and sets E2E_GAME_RC to its exit status; fails with <what> after the bound.
e2e_wait_exit() {
  local start=$SECONDS
  while kill -0 "$E2E_GPID" 2>/dev/null; do
    [ $((SECONDS - start)) -lt "$E2E_TIMEOUT" ] || e2e_fail "$1"
    sleep 0.2
  done
  wait "$E2E_GPID"
  E2E_GAME_RC=$?
  E2E_GPID=
}

e2e_cleanup() {
  e2e_stop_game
  [ -n "${E2E_XPID:-}" ] && kill "$E2E_XPID" 2>/dev/null && wait "$E2E_XPID" 2>/dev/null
  cp "$E2E_LOG" "$E2E_OUT/game_log.txt" 2>/dev/null || true
  cp "$E2E_WORK/stderr.txt" "$E2E_OUT/stderr.txt" 2>/dev/null || true
  rm -rf "$E2E_WORK"
}

# e2e_is <png> <x> <y> <colour>: the pixel is of that colour, within a wide tolerance:
# orange (a highlighted row, its bar dimmed so white text reads on it), dark (the menus'
# background), black, bright (text),
# lit (a light picture, brighter than the menus' panels), bar (a cursor bar, whole or let
# through at part of its strength as the profile editor's is: warmer than the blue panels).
e2e_is() {
  local rgb
  rgb=$(e2e_pixel "$1" "$2" "$3") || return 1
  set -- $rgb "$4"
  case "$4" in
    orange) [ "$1" -ge 100 ] && [ "$2" -ge 60 ] && [ "$2" -le 170 ] && [ "$3" -le 90 ] && [ "$1" -gt $(($3 + 60)) ] ;;
    dark)   [ "$1" -le 70 ] && [ "$2" -le 70 ] && [ "$3" -le 90 ] ;;
    black)  [ "$1" -le 12 ] && [ "$2" -le 12 ] && [ "$3" -le 12 ] ;;
    bright) [ "$1" -ge 200 ] && [ "$2" -ge 200 ] && [ "$3" -ge 200 ] ;;
    lit)    [ $(($1 + $2 + $3)) -ge 300 ] ;;
    bar)    [ "$1" -ge 60 ] && [ "$1" -ge $(($3 + 15)) ] ;;
    *) e2e_fail "unknown colour $4" ;;
  esac
}

# e2e_step <name> <check...>: takes screenshots until the check (a command given the
# screenshot's path as its last argument) holds, keeps the one that passed as the step's
# screenshot in the output folder, and fails after the bound.
e2e_step() {
  local name=$1
  shift
  local start=$SECONDS probe=$E2E_WORK/probe.png
  while :; do
    kill -0 "$E2E_GPID" 2>/dev/null || e2e_fail "the game ended before step $name"
    import -window root "$probe" 2>/dev/null && "$@" "$probe" && break
    [ $((SECONDS - start)) -lt "$E2E_TIMEOUT" ] || { cp "$probe" "$E2E_OUT/failed_$name.png"; e2e_fail "step $name: the screen never showed it (last screen: $E2E_OUT/failed_$name.png)"; }
    sleep 0.3
  done
  E2E_SHOT=$((E2E_SHOT + 1))
  E2E_LAST_SHOT=$E2E_OUT/$(printf '%02d' "$E2E_SHOT")_$name.png
  cp "$probe" "$E2E_LAST_SHOT"
  e2e_note "step $name: $E2E_LAST_SHOT"
}

# The default theme's main menu with its first row (Quickplay) highlighted.
e2e_is_main_menu() { e2e_is "$1" 400 238 orange; }
# Song select with the cursor on the first song (the row under the two option rows).
e2e_is_first_song() { e2e_is "$1" 300 301 orange && e2e_is "$1" 400 238 dark; }
# The song-load screen: black at the side, its panel and lines in the middle.
e2e_is_song_load() { e2e_is "$1" 100 400 black && e2e_region_varied "$1" 400 380 480 140 2; }
# The board: its fret row is drawn (on the song-load screen only the "Ready" line is
# there), whatever background the settings put behind it.
e2e_is_board() { e2e_region_varied "$1" 430 567 420 60 16 && e2e_region_varied "$1" 400 500 480 200 10; }
# A song's end: the orange top of the pass or fail panel over the board.
e2e_is_song_end() { e2e_is "$1" 640 249 orange && e2e_is "$1" 700 249 orange; }
# A short song on its way to its end: its board, or its end already, when a busy
# machine's first look at the screen came after the song was over. A run that only
# passes the board on the way to the result needs no song still playing.
e2e_is_board_or_song_end() { e2e_is_board "$1" || e2e_is_song_end "$1"; }
# Player select before anyone joined: the lone free box's join prompt on a highlight in
# its middle.
e2e_is_player_select() { e2e_is "$1" 570 374 orange; }
# Player select with one player joined: the lone free box in the middle gives way to the
# player's box on the left and a free one on the right, whose join prompt is lit; the
# middle is background.
e2e_is_joined_box() { e2e_is "$1" 890 374 orange && ! e2e_is "$1" 570 374 orange && e2e_is "$1" 640 416 dark; }
# The credits: no highlighted row, a section's title and lines drawn from the middle rightwards.
e2e_is_credits() { ! e2e_is "$1" 400 285 orange && ! e2e_is "$1" 400 249 orange && e2e_region_varied "$1" 640 270 300 150 2; }
# The main menu back from the options: its Options row (the fifth) still highlighted.
e2e_is_main_on_options() { e2e_is "$1" 400 381 orange; }
# e2e_write_settings <file> <format> [arguments...]: a settings file (or profile) as the
# game writes it, UTF-16LE after its byte-order mark with CR LF line ends, from printf's
# format and arguments (a `KEY = "value"` line each, ended by \n). The game refuses a
# file in any other form and starts on its defaults.
e2e_write_settings() {
  local file=$1 format=$2
  shift 2
  # shellcheck disable=SC2059  # the format is the caller's
  { printf '\xff\xfe' && printf "$format" "$@" | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE; } > "$file" ||
    e2e_fail "writing $file"
}
# e2e_setting_value <key>: the value of a key in the run folder's config.ini (UTF-16LE;
# the first key follows the byte-order mark).
e2e_setting_value() {
  iconv -f UTF-16LE -t UTF-8 "$E2E_RUN/settings/config.ini" 2>/dev/null | tr -d '\r' |
    sed -e '1s/^\xEF\xBB\xBF//' -n -e "s/^$1 = \"\(.*\)\"$/\1/p"
}
# From the main menu to player select over the first demo song: the keyboard joined
# by its first press, Quickplay, the first song; a screenshot of each screen.
e2e_quickplay_to_player_select() {
  e2e_step main_menu e2e_is_main_menu
  e2e_key 1
  e2e_wait_log "Keyboard Detected Successfully"
  e2e_key 1
  e2e_step song_select e2e_is_first_song
  e2e_key 1
  e2e_step player_select e2e_is_player_select
}
# The fixture's short song from the 2 s mark on, as xdotool script lines, for a player
# who holds the green fret from there: a strum on the centre of each of its four runs
# of notes (each about a second wide, which absorbs the lag of a loaded X server and
# game), then the fret let go.
e2e_short_song_strums() {
  echo "sleep 1.96"; echo "keydown Return"; echo "sleep 0.08"; echo "keyup Return"
  local run
  for run in 2 3 4; do
    echo "sleep 2.42"; echo "keydown Return"; echo "sleep 0.08"; echo "keyup Return"
  done
  echo "sleep 1.0"; echo "keyup 1"
}
# The short song played on the keyboard from the song-load screen: Confirm starts it
# (its clock starts with the frame that reads the press) and one xdotool process plays
# the whole song from its own timeline, so starting programs on a loaded machine does
# not shift the presses. Returns once the board showed and the timeline ended.
e2e_play_short_song() {
  local play=$E2E_WORK/play.xdo player
  {
    echo "keydown 1"; echo "sleep 0.15"; echo "keyup 1"
    echo "sleep 1.85"; echo "keydown 1"
    e2e_short_song_strums
  } > "$play"
  xdotool windowfocus --sync "$E2E_WIN" 2>/dev/null || true
  xdotool - < "$play" &
  player=$!
  e2e_step board e2e_is_board_or_song_end
  wait "$player" || e2e_fail "xdotool could not play the song"
}
# The pause list over the board: the orange top of its panel above the board and its
# dark face where the board's lanes were.
# The music studio with a song loaded: the song's name written above its controls (empty
# while no song is loaded).
e2e_is_studio_song() { e2e_region_varied "$1" 50 86 120 16 8; }
# The music studio's elapsed time as drawn: a signature of its pixels, the same for the
# same minute and second.
e2e_studio_elapsed() { convert "$1" -crop 40x16+508+111 +repage -colorspace Gray -format "%#" info:; }
e2e_is_pause_list() { e2e_is "$1" 640 108 orange && e2e_is "$1" 520 520 dark && e2e_is "$1" 760 520 dark; }
# A song's board with no pause list over it.
e2e_is_playing() { e2e_is_board "$1" && ! e2e_is_pause_list "$1"; }
# e2e_list_row <png> <x> <first row's y> <row pitch in quarter pixels> <rows>: the
# highlighted row of a list whose rows are probed at x (0 the first), or -1 when none is.
e2e_list_row() {
  local format="" r y
  for ((r = 0; r < $5; r++)); do
    y=$(($3 + (r * $4 + 2) / 4))
    format+="%[fx:int(255*p{$2,$y}.r)] %[fx:int(255*p{$2,$y}.g)] %[fx:int(255*p{$2,$y}.b)]\n"
  done
  convert "$1" -format "$format" info: 2>/dev/null |
    awk 'found == 0 && $1 >= 100 && $2 >= 60 && $2 <= 170 && $3 <= 90 && $1 > $3 + 60 { found = NR }
         END { print (found ? found - 1 : -1) }'
}
# The main menu's highlighted row (0 Quickplay .. 6 Quit; its last row is drawn where
# the extras have none), or -1.
e2e_main_row() {
  if e2e_region_varied "$1" 560 440 160 25 3; then e2e_list_row "$1" 400 238 143 7; else echo -1; fi
}
# The extras' highlighted row (0 achievements, 1 credits, 2 donate, 3 the music studio;
# nothing drawn where the main menu's last row is), or -1.
e2e_extras_row() {
  if e2e_region_varied "$1" 560 440 160 25 3; then echo -1; else e2e_list_row "$1" 400 249 144 4; fi
}
# e2e_walk_to <row> <name> <reader...>: moves a list's highlight to the row one key at a
# time, the reader (a command given a screenshot's path, printing the highlighted row or
# -1) telling where it is; each press is seen on the screen before the next, so a press
# the game missed is made again and one a busy machine held into the game's repeat is
# undone. The row reached is the step's screenshot. The list must be on screen (or
# coming): while the reader sees no row, nothing is pressed. The bound is on a wait
# without any move, so a long list on a busy machine is not cut short.
e2e_walk_to() {
  local target=$1 name=$2 probe=$E2E_WORK/walk.png row last=none start=$SECONDS moved
  shift 2
  while :; do
    kill -0 "$E2E_GPID" 2>/dev/null || e2e_fail "the game ended on the way to row $target (step $name)"
    row=-1
    import -window root "$probe" 2>/dev/null && row=$("$@" "$probe")
    [ "$row" = "$target" ] && break
    [ "$row" = "$last" ] || { last=$row; start=$SECONDS; }
    [ $((SECONDS - start)) -lt "$E2E_TIMEOUT" ] ||
      { cp "$probe" "$E2E_OUT/failed_$name.png"; e2e_fail "step $name: the highlight never reached row $target (last on $row)"; }
    if [ "$row" -lt 0 ]; then sleep 0.3; continue; fi
    if [ "$row" -lt "$target" ]; then e2e_key Down; else e2e_key Up; fi
    # The press shows within a few frames; one not seen in that time is made again.
    moved=$SECONDS
    while [ $((SECONDS - moved)) -lt 20 ] && import -window root "$probe" 2>/dev/null &&
          [ "$("$@" "$probe")" = "$row" ]; do
      sleep 0.2
    done
  done
  E2E_SHOT=$((E2E_SHOT + 1))
  E2E_LAST_SHOT=$E2E_OUT/$(printf '%02d' "$E2E_SHOT")_$name.png
  cp "$probe" "$E2E_LAST_SHOT"
  e2e_note "step $name: $E2E_LAST_SHOT"
}
# e2e_main_menu_to <row> <name>: the main menu's highlight moved to the row (e2e_walk_to).
e2e_main_menu_to() { e2e_walk_to "$1" "$2" e2e_main_row; }
# The one player's open profile box (its orange top edge over the middle of the screen):
# its highlighted row (0 the MIDI link, 1 a new profile, then the profiles), or -1.
e2e_box_row() { if e2e_is "$1" 640 131 orange; then e2e_list_row "$1" 560 173 80 12; else echo -1; fi; }
# The new-career form over the career's saves (its orange top edge): its highlighted
# row (0 the band's name, 1 the instrument, 2 the difficulty, 3 Begin), or -1.
e2e_career_form_row() { if e2e_is "$1" 640 279 orange; then e2e_list_row "$1" 420 309 120 4; else echo -1; fi; }
# The pause list's highlighted row (0 Resume, 1 Restart, 2 Quit to Menu .. 7 Exit Game;
# its name drawn in yellow), or -1 when the list is not up.
e2e_pause_row() {
  e2e_is_pause_list "$1" || { echo -1; return; }
  convert "$1" -crop 200x240+540+236 +repage -depth 8 txt:- 2>/dev/null | awk '
    NR > 1 { split($1, p, /[,:]/); split($2, c, /[(,)]/)
             if (c[2] > 180 && c[3] > 180 && c[4] < 140) n[int((p[2] + 236 - 248 + 15) / 30)]++ }
    END { best = -1; for (k in n) if (n[k] > 100 && (best < 0 || n[k] > n[best])) best = k; print best }'
}
