#!/usr/bin/env bash
# Installs what is missing, builds Release into build/, and starts Velmora.
#   ./run.sh                 the window, on every network interface
#   ./run.sh [OPTIONS]       options go to the program (--admin, --interface NAME)
#   ./run.sh --demo          the window beside a dozen simulated cameras, on a
#                            private loopback network (nothing leaves this machine)
#   ./run.sh --build-only    builds the three programs and says where they are;
#                            needs no display
#   ./run.sh --help          these lines; needs no display and builds nothing
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'EOF'
usage: ./run.sh [--admin] [--interface NAME]   install what is missing, build, open the window
       ./run.sh --demo [--admin]               the window beside a dozen simulated cameras on a
                                               private loopback network (nothing leaves this machine)
       ./run.sh --build-only                   install, build velmora, velmora-cli and
                                               velmora-camsim into build/bin; needs no display
       ./run.sh --version                      build, then print the window program's version
       ./run.sh --help                         this text

Without a display, build with ./run.sh --build-only, then:
  scripts/demo --headless build                a search of simulated cameras, printed as a table
  build/bin/velmora-cli search                 a search of the real network (see README.md)
EOF
  if [ -x build/bin/velmora ]; then
    printf '\nThe window program'"'"'s options (build/bin/velmora --help):\n'
    build/bin/velmora --help | sed -n '/^Options:/,$p' | tail -n +2
  fi
}

build() {
  scripts/install-deps
  # The same compiler cache and launcher as ./test.sh, so neither rebuilds the other's work.
  . scripts/build-env
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${velmora_launcher[@]}" >/dev/null
  cmake --build build -j"$(nproc)" "$@"
}

has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] ||
    [ "${QT_QPA_PLATFORM:-}" = "offscreen" ]
}

case ${1:-} in
  -h|--help|--help-all)
    usage
    exit 0
    ;;
  --build-only)
    [ $# -eq 1 ] || { echo "run.sh: --build-only takes no other argument" >&2; exit 2; }
    build --target velmora velmora-cli velmora-camsim
    echo "run.sh: built into $PWD/build/bin:"
    for program in velmora velmora-cli velmora-camsim; do
      echo "  build/bin/$program"
    done
    echo "run.sh: without a display try scripts/demo --headless build (simulated cameras)"
    exit 0
    ;;
esac

# A window needs a display: say so before anything is built or started, and
# name what works without one, from a fresh clone.
wants_window=yes
for argument in "$@"; do
  case $argument in
    -v|--version) wants_window=no ;;
  esac
done
if [ $wants_window = yes ] && ! has_display; then
  if [ "${1:-}" = "--demo" ]; then
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); the demo without a" \
         "window: ./run.sh --build-only, then scripts/demo --headless build" >&2
  else
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); build without one:" \
         "./run.sh --build-only, then scripts/demo --headless build or" \
         "build/bin/velmora-cli search (see README.md)" >&2
  fi
  exit 1
fi

build

if [ "${1:-}" = "--demo" ]; then
  shift
  exec scripts/demo build "$@"
fi
if [ ! -x build/bin/velmora ]; then
  echo "run.sh: the window is not built yet; a headless search instead:" >&2
  exec build/bin/velmora-cli search "$@"
fi
exec build/bin/velmora "$@"
