#!/usr/bin/env bash
# Installs what is missing, builds the game and runs every test: the optimised build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build, a short run of each fuzzer, and the
# ThreadSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
status=0
./tools/check-format.sh || status=1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
jobs=$(nproc)
for preset in default asan fuzz tsan; do
  echo "== $preset =="
  # A build that fails fails the run, and the builds after it are still made and tested.
  if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"; then
    ctest --preset "$preset" || status=1
  else
    echo "== $preset: the build failed =="
    status=1
  fi
done
exit $status
