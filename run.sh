#!/usr/bin/env bash
# Installs what is missing, builds Release into build/, and starts Velmora.
#   ./run.sh                 the window, on every network interface
#   ./run.sh --demo          the window beside a dozen simulated cameras, on a
#                            private loopback network (nothing leaves this machine)
#   ./run.sh [OPTIONS]       options go to the program (--admin, --interface NAME)
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

if [ "${1:-}" = "--demo" ]; then
  shift
  exec scripts/demo build "$@"
fi
if [ ! -x build/bin/velmora ]; then
  echo "run.sh: the window is not built yet; a headless search instead:" >&2
  exec build/bin/velmora-cli search "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); for a headless search run: build/bin/velmora-cli search" >&2
  exit 1
fi
exec build/bin/velmora "$@"
