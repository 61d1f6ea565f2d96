#!/usr/bin/env bash
# The include check against planted includes: each upward or sideways one fails and is named with its file
# and line; an include the layers allow passes. Runs on a copy of src/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
check() { bash "$root/scripts/check-includes" "$tmp/src" >"$tmp/out" 2>&1; }

cp -r "$root/src" "$tmp/src"
check || { echo "the tree as it is fails:"; cat "$tmp/out"; exit 1; }

# file under src/ | included header | expected: fail or pass
cases=(
  "platform/scene/scene.cpp|platform/window/window.h|fail"        # core reaching up to the shell
  "platform/time/game_loop.cpp|platform/input/input.h|fail"       # the loop reading input itself
  "platform/physics/joint.h|platform/render/camera.h|fail"        # sideways between siblings
  "platform/ui/ui_text.cpp|platform/render/gl/font.h|fail"        # the interface reaching its drawing
  "platform/store/save_store.cpp|platform/ads/ads_sdk.h|fail"     # store and sdks stand on core alone
  "platform/render/camera.cpp|flow/Main.h|fail"                   # the platform never includes the game
  "view/Roof.cpp|app/cli.h|fail"                                  # the game never includes the program
  "view/Roof.cpp|platform/window/window.h|fail"                   # nor the window
  "view/Roof.cpp|flow/Main.h|pass"                                # behaviours reach each other
  "platform/render/camera.cpp|platform/ui/ui_rect.h|pass"         # the renderer draws the interface
  "app/cli.cpp|platform/window/window.h|pass"                     # the program stands on everything
)
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r file header want <<<"$c"
  cp "$tmp/src/$file" "$tmp/saved"
  printf '#include "%s"\n' "$header" >>"$tmp/src/$file"
  line=$(wc -l <"$tmp/src/$file")
  if check; then got=pass; else got=fail; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL: $file including $header: expected $want, got $got"; cat "$tmp/out"; status=1
  elif [ "$want" = fail ] && ! grep -q "^src/$file:$line: includes \"$header\"" "$tmp/out"; then
    echo "FAIL: $file including $header: the message does not name src/$file:$line"; cat "$tmp/out"; status=1
  fi
  cp "$tmp/saved" "$tmp/src/$file"
done

# A folder that belongs to no layer fails too.
mkdir -p "$tmp/src/platform/gadgets" && echo 'int gadget;' >"$tmp/src/platform/gadgets/gadget.cpp"
if check || ! grep -q "src/platform/gadgets/gadget.cpp: its folder belongs to no layer" "$tmp/out"; then
  echo "FAIL: a folder of no layer is not reported"; cat "$tmp/out"; status=1
fi
exit $status
