#!/usr/bin/env bash
# The player's own build (what scripts/run builds) holds the player and its libraries only: no
# test program, no benchmark.
set -euo pipefail
source_dir=$1
build_dir=$(mktemp -d)
trap 'rm -rf "$build_dir"' EXIT
cmake --preset player -S "$source_dir" -B "$build_dir" >/dev/null
targets=$(ninja -C "$build_dir" -t targets all | sed 's/:.*//')
if grep -E '(_tests|^bench/|fuzz)' <<<"$targets" | grep -v '\.o$' | grep -q .; then
  echo "the player's build would make these:"; grep -E '(_tests|^bench/|fuzz)' <<<"$targets" | grep -v '\.o$'
  exit 1
fi
grep -qx 'app/corvelane-video' <<<"$targets" || { echo "the player's build makes no player"; exit 1; }
echo "player build: $(grep -c '\.a$' <<<"$targets") libraries and the player"
