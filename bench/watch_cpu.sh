#!/usr/bin/env bash
# CPU time per answer, side by side: velmora-cli watch and velmora-cli search
# taking in the answers of the same COUNT cameras for SECONDS, one request a
# second each (search: --requests SECONDS --interval-ms 1000). Each run gets
# fresh cameras; the answers are those the simulator sent.
#
# usage: bench/watch_cpu.sh [--bin DIR] [--count N] [--seconds S]
set -euo pipefail

bin=build/bin
count=5000
seconds=60
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "watch_cpu.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done
if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --count "$count" --seconds "$seconds"
fi
name=watch_cpu.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup time
export XDG_RUNTIME_DIR=$work

run() {
  local label=$1; shift
  start_camsim --count "$count" --jitter-ms 200
  /usr/bin/time -f "%U %S" -o "$work/time" "$cli" "$@" > /dev/null 2> "$work/err"
  stop_camsim || true
  local answers
  answers=$(grep -o '"answers": *[0-9]*' "$work/camsim.out" | grep -o '[0-9]*$')
  awk -v label="$label" -v n="$answers" '{ cpu = $1 + $2;
    printf "%-7s %8d answers  %6.2f s CPU  %6.2f us per answer\n", label, n, cpu, cpu * 1e6 / n }' "$work/time"
}
echo "$count cameras, $seconds s, one request a second"
run search search --interface lo --requests "$seconds" --interval-ms 1000 --grace-ms 1000 --format csv
run watch watch --interface lo --for $(( seconds * 1000 + 1000 ))
