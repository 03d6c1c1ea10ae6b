#!/usr/bin/env bash
# Sets up, builds and starts Tavlen. Without a display it runs under a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -n "${DISPLAY:-}" ]; then
  exec ./build/app/Tavlen "$@"
else
  exec xvfb-run -a ./build/app/Tavlen "$@"
fi
