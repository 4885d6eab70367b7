#!/usr/bin/env bash
# The layer check on small made-up trees: each case writes one file with one include
# and says whether the check must pass or fail.
#   check_layers_test.sh <scripts/check-layers> <scratch folder>
set -euo pipefail
check=$1
scratch=$2

failures=0
run_case() {  # run_case <pass|fail> <file> <include line>
  local expect=$1 file=$2 include=$3
  local tree="$scratch/tree"
  rm -rf "$tree"
  mkdir -p "$tree/core" "$(dirname "$tree/$file")"
  echo '#pragma once' > "$tree/core/base.h"   # a tree always holds a layer
  printf '// case\n%s\nint x;\n' "$include" > "$tree/$file"
  local out rc=0
  out=$(bash "$check" "$tree" 2>&1) || rc=$?
  if [ "$expect" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL: $file with '$include' should pass, got $rc: $out"; failures=$((failures + 1))
  elif [ "$expect" = fail ]; then
    if [ $rc -ne 1 ]; then
      echo "FAIL: $file with '$include' should fail, got $rc: $out"; failures=$((failures + 1))
    elif ! grep -q "^$file:2: " <<<"$out"; then
      echo "FAIL: $file with '$include' should be named at line 2: $out"; failures=$((failures + 1))
    fi
  fi
}

# Downward and sideways includes.
run_case pass menus/screens/a.cpp '#include "core/log.h"'
run_case pass net/b.h '#include "menus/menu_context.h"'
run_case pass core/c.cpp '#include "platform/file.h"'
run_case pass devices/midi/d.h '#include "devices/input_event.h"'
run_case pass app/main.cpp '#include "net/shell_services.h"'
run_case pass tools/t/main.cpp '#include "app/x.h"'
run_case pass app/main.cpp '#include "tools/t/x.h"'
# What the check does not judge: system headers, headers beside the file, other trees.
run_case pass core/e.cpp '#include <SDL.h>'
run_case pass core/f.cpp '#include "f_local.h"'
run_case pass core/g.cpp '#include "glm/glm.hpp"'
# Tests, benchmarks and content generators may include any layer.
run_case pass tests/menus/h_test.cpp '#include "menus/menu_manager.h"'
run_case pass bench/i_bench.cpp '#include "net/server/game_server.h"'
run_case pass content/tools/j.cpp '#include "theme/theme_values.h"'
# Upward includes, however the directive is spaced.
run_case fail platform/k.cpp '#include "core/log.h"'
run_case fail core/shell/l.cpp '#include "song/song.h"'
run_case fail song/m.h '  #  include "devices/input_event.h"'
run_case fail devices/n.cpp '#include "game/player.h"'
run_case fail game/level/o.cpp '#include "graphics/camera.h"'
run_case fail graphics/p.cpp '#include "theme/theme_values.h"'
run_case fail theme/q.cpp '#include "menus/menu_manager.h"'
run_case fail menus/r.cpp '#include "net/screens/lobby.h"'
run_case fail net/s.cpp '#include "app/main.h"'
run_case fail game/u.cpp '#include "tests/support/temp_dir.h"'

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases behaved"
