#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Extra arguments go to CMake
# (for example -DKELV_SANITIZE=ON together with KELV_BUILD_DIR=build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh "$@"
ctest --test-dir "${KELV_BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure --timeout 600
