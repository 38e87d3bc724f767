#!/usr/bin/env bash
# Installs what is missing, builds Release into build/, and starts Velmora.
#   ./run.sh                 the window, on every network interface
#   ./run.sh --demo          the window beside a dozen simulated cameras, on a
#                            private loopback network (nothing leaves this machine)
#   ./run.sh [OPTIONS]       options go to the program (--admin, --interface NAME)
#   ./run.sh --help          the program's options; needs no display
set -euo pipefail
cd "$(dirname "$0")"

# A window needs a display: say so before anything is built or started.
# --help and --version need none.
wants_window=yes
for argument in "$@"; do
  case $argument in
    -h|--help|--help-all|-v|--version) wants_window=no ;;
  esac
done
if [ $wants_window = yes ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
   [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); for a headless search" \
       "run: build/bin/velmora-cli search (see README.md)" >&2
  exit 1
fi

scripts/install-deps
. scripts/build-env
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${velmora_launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)"

if [ "${1:-}" = "--demo" ]; then
  shift
  exec scripts/demo build "$@"
fi
if [ ! -x build/bin/velmora ]; then
  echo "run.sh: the window is not built yet; a headless search instead:" >&2
  exec build/bin/velmora-cli search "$@"
fi
exec build/bin/velmora "$@"
