#!/usr/bin/env bash
# Sets up, builds and starts Tavlen. With a display it opens the main window; without one it
# renders the starter song to build/starter-song.wav. Arguments, when given, go to Tavlen as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ $# -gt 0 ]; then
  exec ./build/app/Tavlen "$@"
elif [ -n "${DISPLAY:-}" ]; then
  exec ./build/app/Tavlen
else
  exec ./build/app/Tavlen --render build/starter-song.wav
fi
