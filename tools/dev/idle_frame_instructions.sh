#!/usr/bin/env bash
# The processor work of one frame at the idle console, as instructions counted by
# callgrind: the program runs unpaced (TARVEX_FRAME_MS) to frame N1 and to frame N2 with
# the given screen module, and the difference is divided by the frames between. Unlike
# the idle benchmark's processor time (bench/graphics/idle_bench.cpp) it does not depend on what
# else the machine runs. Frames before N1 hold the start and its fades.
#   tools/dev/idle_frame_instructions.sh build gfx_glide [N1 N2]
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
module="${2:?screen module}"
first="${3:-300}"
last="${4:-600}"
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 1; }
count() {
  local home
  home="$(mktemp -d)"
  printf '[Software\\Quendral\\TarvexII\\1.0]\nGfxDLL=sz:%s\n' "$module" >"$home/registry.txt"
  printf 'f%s quit\n' "$1" >"$home/run.txt"
  (cd "$build/game" && env TARVEX_HOME="$home" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
     TARVEX_FRAME_MS=16 TARVEX_RUN_SCRIPT="$home/run.txt" valgrind --tool=callgrind \
     --callgrind-out-file="$home/callgrind.out" ./TarvexII +con </dev/null >/dev/null 2>"$home/err")
  grep -h "Collected" "$home/err" | awk '{print $4}' | tr -d ,
  rm -rf "$home"
}
a="$(count "$first")"
b="$(count "$last")"
echo "$module: $(( (b - a) / (last - first) )) instructions per idle console frame"
