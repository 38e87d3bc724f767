#!/usr/bin/env bash
# Start-up benchmark: the time from starting `velmora` to its window's first
# paint, offscreen, as the median of several starts. Each start is the real
# program with its single-instance lock (in a runtime directory of its own) and
# its send socket; it closes itself once it has reported.
#
# usage: bench/startup.sh [--bin DIR] [--runs N]
#
# It runs inside a private network namespace of its own, so the program's
# socket can reach nothing beyond this machine.
set -euo pipefail

bin=build/bin
runs=15
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "startup.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

if [ -z "${VELMORA_BENCH_NETNS:-}" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  exec env VELMORA_BENCH_NETNS=1 "$here/../scripts/in-private-network" \
    bash "$0" --bin "$bin" --runs "$runs"
fi

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen

# One start to warm the file cache; not counted.
"$bin/velmora" --interface lo --quit-when-shown >/dev/null 2>&1

shown_ms=()
total_ms=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  report=$("$bin/velmora" --interface lo --quit-when-shown 2>/dev/null)
  end=$(date +%s%N)
  shown=${report#shown }
  shown_ms+=("$(( (shown - start) / 1000 ))")
  total_ms+=("$(( (end - start) / 1000 ))")
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
to_ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
sorted=$(printf '%s\n' "${shown_ms[@]}" | sort -n)
echo "velmora start-up, offscreen, $runs starts"
echo "  start to first paint: median $(to_ms "$(median "${shown_ms[@]}")") ms," \
     "min $(to_ms "$(head -1 <<<"$sorted")") ms, max $(to_ms "$(tail -1 <<<"$sorted")") ms"
echo "  start to exit:        median $(to_ms "$(median "${total_ms[@]}")") ms"
