#!/usr/bin/env bash
# Installs the build under a fresh prefix, stripped as for a user, checks the layout,
# and runs an installed program through its launcher as a user with an empty home; and
# once more as a packager would, without --strip, which keeps the debug information.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAILED: $*" >&2; exit 1; }

# As the README installs it for a user: stripped.
cmake --install "$build" --prefix "$prefix" --strip > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install --strip"; }

for f in bin/velorin bin/midi_scan bin/pad_probe lib/velorin/velorin lib/velorin/midi_scan \
         lib/velorin/data/languages/english.txt lib/velorin/settings/midi_profiles.ini lib/velorin/profiles/Guest.dat \
         share/applications/velorin.desktop share/doc/velorin/LICENSE \
         lib/velorin/careers/first_tour/career.ini lib/velorin/careers/first_tour/guitar/tier_0.ini \
         lib/velorin/data/seasonal/christmas/dynamic/menu_main.ini lib/velorin/data/seasonal/halloween/dynamic/menu_main.ini; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
# The pad report viewer is a developer's check beside the tests, never installed.
[ ! -e "$prefix/lib/velorin/pad_reports" ] || fail "pad_reports is installed"
# The seasonal themes share the default theme's fonts and static folder: their links
# reach it inside the installed tree.
for season in christmas halloween; do
  for f in static/notes/Note_Guitar_Green.png dynamic/fonts/default; do
    [ -e "$prefix/lib/velorin/data/seasonal/$season/$f" ] || fail "the $season theme does not reach $f"
  done
done
[ -x "$prefix/bin/velorin" ] || fail "the launcher is not executable"
# The desktop entry starts the installed launcher and shows the installed icon by their
# paths, since a menu searches neither this prefix's bin nor its share folder.
entry=$prefix/share/applications/velorin.desktop
grep -qxF "Exec=$prefix/bin/velorin" "$entry" || fail "the desktop entry's Exec: $(grep '^Exec=' "$entry")"
grep -qxF "Icon=$prefix/share/icons/hicolor/256x256/apps/velorin.png" "$entry" || fail "the desktop entry's Icon: $(grep '^Icon=' "$entry")"
[ -f "$prefix/share/icons/hicolor/256x256/apps/velorin.png" ] || fail "the icon is not installed"
grep -q "^# Starts the game (velorin) " "$prefix/bin/velorin" || fail "the launcher's comment: $(sed -n 2p "$prefix/bin/velorin")"
# Desktop environments ignore an entry their validator refuses.
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry is not valid"
elif [ "${CI:-}" = true ]; then
  fail "desktop-file-validate is not installed (scripts/install-deps --test installs it)"
else
  echo "desktop-file-validate is not installed: the desktop entry is not validated"
fi
# --strip gives programs without debug information.
for program in velorin midi_scan pad_probe velorin_server; do
  installed=$prefix/lib/velorin/$program
  [ -e "$installed" ] || continue
  if readelf -S "$installed" | grep '\.debug_info' > /dev/null; then fail "$program is installed with debug information"; fi
  if readelf -S "$installed" | grep ' \.symtab' > /dev/null; then fail "$program is installed unstripped"; fi
done
# Without --strip a packager keeps them, to split the debug symbols off itself. A
# package is staged under DESTDIR: its desktop entry names the paths it installs to.
# A prefix with a space and a quote gets a quoted, escaped Exec.
packaged=$work/package
odd='/opt/velorin "2"'
DESTDIR=$packaged cmake --install "$build" --prefix "$odd" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
staged=$packaged$odd
readelf -S "$staged/lib/velorin/velorin" | grep '\.debug_info' > /dev/null || fail "cmake --install without --strip stripped the game"
[ -x "$staged/bin/velorin" ] || fail "the launcher is not installed without --strip"
grep -qxF 'Exec="/opt/velorin \\"2\\"/bin/velorin"' "$staged/share/applications/velorin.desktop" ||
  fail "the staged desktop entry's Exec: $(grep '^Exec=' "$staged/share/applications/velorin.desktop")"
grep -qxF "Icon=$odd/share/icons/hicolor/256x256/apps/velorin.png" "$staged/share/applications/velorin.desktop" ||
  fail "the staged desktop entry's Icon: $(grep '^Icon=' "$staged/share/applications/velorin.desktop")"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$staged/share/applications/velorin.desktop" || fail "the quoted desktop entry is not valid"
fi
rm -rf "$packaged"
# What a run of the game writes beside itself is never installed.
if find "$prefix/lib/velorin" \( -name game_log.txt -o -name config.ini -o -name vl.dat \) | grep . > /dev/null; then
  fail "run-time files were installed"
fi

# A user's first run makes their own folder: pictures linked, settings copied, the log there.
export HOME=$work/home XDG_DATA_HOME=
mkdir -p "$HOME"
: > "$work/no_instrument.txt"
out=$(VELORIN_MIDI_SCRIPT=$work/no_instrument.txt "$prefix/bin/midi_scan" < /dev/null)
[[ "$out" == "Velorin Midi Scan Tool v1.2 - NOXE"* ]] || fail "midi_scan printed: $out"
user=$HOME/.local/share/velorin
[ -L "$user/data" ] || fail "data is not linked into the user's folder"
[ -f "$user/settings/midi_profiles.ini" ] || fail "settings were not copied"
[ -f "$user/game_log.txt" ] || fail "the log was not written in the user's folder"
# A second run keeps what the user changed.
echo "mine" > "$user/settings/midi_profiles.ini"
VELORIN_MIDI_SCRIPT=$work/no_instrument.txt "$prefix/bin/midi_scan" < /dev/null > /dev/null
[ "$(cat "$user/settings/midi_profiles.ini")" = mine ] || fail "the user's settings were overwritten"
echo "install layout and launchers: ok"
