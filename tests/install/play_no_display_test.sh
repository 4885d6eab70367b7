#!/usr/bin/env bash
# scripts/play without a display says so at once, before it installs or builds anything:
# every program it could install or build with is a stand-in here that notes its call.
# With SDL_VIDEODRIVER set it goes on to install (the stand-ins are reached).
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
mkdir "$work/bin"
for tool in apt-get sudo dpkg-query cmake ninja; do
  printf '#!/bin/sh\necho %s >> "%s/called"\nexit 1\n' "$tool" "$work" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER PATH="$work/bin:/usr/bin:/bin" "$@" "$root/scripts/play"; }

status=0
run > "$work/out" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "scripts/play without a display succeeded"
grep -q "^No display to open the window on" "$work/out" || fail "scripts/play printed: $(cat "$work/out")"
[ ! -e "$work/called" ] || fail "scripts/play ran $(tr '\n' ' ' < "$work/called")before saying there is no display"

# A driver asked for by name is the game's to judge: the script goes on to install.
run SDL_VIDEODRIVER=offscreen > "$work/out" 2>&1 || true
[ -s "$work/called" ] || fail "with SDL_VIDEODRIVER set scripts/play stopped before installing: $(cat "$work/out")"
if grep -q "^No display" "$work/out"; then fail "with SDL_VIDEODRIVER set scripts/play said there is no display"; fi
echo "scripts/play without a display: ok"
