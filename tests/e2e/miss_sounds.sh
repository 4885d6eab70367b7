#!/usr/bin/env bash
# The miss sounds heard: a guitarist who joins on the keyboard and lets every note of
# the short song go by hears the guitar's miss sounds with the audio option's miss
# sounds on, and not with them off. The sound library writes what the game plays to a
# file instead of a sound card; the song has no audio of its own and the menus play no
# music, so what the file holds beyond the menus' clicks is the misses'. The same road
# is played twice, once with each setting:
# main menu -> song select -> player select -> join -> guitar -> the song, untouched ->
# its end.
#   miss_sounds.sh <run folder> <output folder> <velorin_e2e_fixture>
set -uo pipefail
here=$(dirname "$0")
. "$here/e2e_lib.sh"
fixture=$3
[ -x "$fixture" ] || e2e_fail "the fixture tool $fixture is missing"
command -v python3 > /dev/null || e2e_skip "python3 is not installed"
e2e_init "$1" "$2"

profile=Ada
"$fixture" profile "$E2E_RUN/profiles/$profile.dat" "$profile" || e2e_fail "writing the profile"
song_dir=$E2E_RUN/music/a_short_rehearsal
"$fixture" song "$song_dir" || e2e_fail "writing the short song"
rm -f "$song_dir/song.ogg" "$E2E_RUN"/music/*/vl.dat

# One run of the road with MISSSFX = $1; the game's sound goes to $2.
play_untouched() {
  local setting=$1 wav=$2
  e2e_write_settings "$E2E_RUN/settings/config.ini" \
    'DEFAULTPROFILE = "profiles/%s.dat"\nMISSSFX = "%s"\nNOFAILMODE = "1"\nMENUMUSIC = "0"\nSONGPREVIEWTYPE = "0"\nCROWD = "FALSE"\n' \
    "$profile" "$setting"
  printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$wav" > "$E2E_WORK/alsoft.conf"
  rm -f "$E2E_LOG" "$wav"
  export ALSOFT_CONF=$E2E_WORK/alsoft.conf ALSOFT_DRIVERS=wave
  e2e_start_game
  e2e_wait_log "Loading: Complete"
  e2e_wait_songs
  e2e_quickplay_to_player_select
  e2e_key 1
  e2e_step "joined_$setting" e2e_is_joined_box
  # The keyboard starts on the drums; the guitar is two rows down. Then the skill.
  e2e_key Down Down 1 1
  e2e_key 1
  e2e_wait_log "Load Complete"
  e2e_step "song_load_$setting" e2e_is_song_load
  e2e_key 1
  e2e_step "board_$setting" e2e_is_board_or_song_end
  # Nothing is pressed: every note goes by, and the song ends passed (no-fail mode).
  e2e_step "song_end_$setting" song_passed
  e2e_stop_game
  [ -s "$wav" ] || e2e_fail "the sound library wrote no file with MISSSFX $setting"
  cp "$wav" "$E2E_OUT/" || true
}

# The end of the song: the orange top of the pass panel over the board.
song_passed() { e2e_is "$1" 640 249 orange && e2e_is "$1" 700 249 orange; }

# Seconds of the recording that sound: 10 ms windows whose peak passes -40 dBFS.
sounding_seconds() {
  python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
# The chunks after "RIFF....WAVE"; the data chunk runs to the end of the file (its
# size field is only right once the file was closed).
pos, fmt, pcm = 12, None, b""
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    if tag == b"fmt ":
        fmt = list(struct.unpack("<HHIIHH", data[pos + 8:pos + 24]))
        if fmt[0] == 0xFFFE:  # extensible: the sample format is the sub-format's
            fmt[0] = struct.unpack("<H", data[pos + 32:pos + 34])[0]
    if tag == b"data":
        pcm = data[pos + 8:]
        break
    pos += 8 + size + (size & 1)
if fmt is None:
    sys.exit("no format chunk")
tag, channels, rate, _, align, bits = fmt
if bits == 16:
    count = len(pcm) // 2
    samples = [abs(s) / 32768.0 for s in struct.unpack("<%dh" % count, pcm[:count * 2])]
elif bits == 32 and tag == 3:
    count = len(pcm) // 4
    samples = [abs(s) for s in struct.unpack("<%df" % count, pcm[:count * 4])]
elif bits == 8:
    samples = [abs(b - 128) / 128.0 for b in pcm]
else:
    sys.exit("unexpected sample format %d/%d" % (tag, bits))
window = rate // 100 * channels
loud = sum(1 for i in range(0, len(samples) - window + 1, window) if max(samples[i:i + window]) > 0.01)
print("%.2f %.2f" % (loud / 100.0, len(samples) / channels / rate))
EOF
}

e2e_start_x
play_untouched 0 "$E2E_WORK/off.wav"
off=$(sounding_seconds "$E2E_WORK/off.wav") || e2e_fail "the recording with the miss sounds off cannot be read"
play_untouched 1 "$E2E_WORK/on.wav"
on=$(sounding_seconds "$E2E_WORK/on.wav") || e2e_fail "the recording with the miss sounds on cannot be read"
e2e_note "sounding seconds / seconds recorded: miss sounds off $off, on $on"
read -r off_loud _ <<< "$off"
read -r on_loud _ <<< "$on"
# The song's runs of notes span about four seconds; their misses sound for most of it.
awk -v a="$on_loud" -v b="$off_loud" 'BEGIN { exit !(a - b >= 2.0) }' ||
  e2e_fail "the misses were not heard: $on_loud s sounding with the miss sounds on, $off_loud s off"
e2e_note "the misses were heard"
