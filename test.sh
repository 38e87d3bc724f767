#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite. Every test runs in
# a private network namespace: nothing leaves this machine.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
build_dir=${VELMORA_BUILD_DIR:-build}
. scripts/build-env
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${VELMORA_BUILD_TYPE:-Release} \
  "${velmora_launcher[@]}" ${VELMORA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
scripts/in-private-network ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j"$(nproc)"
