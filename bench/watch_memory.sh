#!/usr/bin/env bash
# A long watch over a site whose cameras come and go: velmora-cli watch over
# COUNT cameras for MINUTES minutes, while CHURN of them leave and come back
# every minute (their simulator stopped for half a minute, then started again,
# so each leaves after --left-after and comes back with its run time restarted).
# Samples the watch's resident memory every 10 s and reports it minute by
# minute after the first, the largest change against the first minute's, the
# events, and the watch's CPU time per answer it took.
#
# usage: bench/watch_memory.sh [--bin DIR] [--count N] [--churn N] [--minutes M]
#
# It runs only inside a private network namespace of its own, so nothing it
# sends can leave this machine.
set -euo pipefail

bin=build/bin
count=5000
churn=100
minutes=10
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --churn) churn=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    *) echo "watch_memory.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --count "$count" --churn "$churn" --minutes "$minutes"
fi
name=watch_memory.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup
export XDG_RUNTIME_DIR=$work

start_camsim --count $(( count - churn )) --first-ip 127.0.10.1 --jitter-ms 200
churn_pid=
start_churn() {
  "$camsim" --count "$churn" --first-ip 127.1.0.1 --jitter-ms 200 > "$work/churn.out" &
  churn_pid=$!
}
stop_churn() {
  kill -TERM "$churn_pid" 2>/dev/null || true
  wait "$churn_pid" 2>/dev/null || true
}
start_churn

"$cli" watch --interface lo > "$work/events.jsonl" 2> "$work/watch.err" &
watch_pid=$!
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$watch_pid/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$watch_pid/stat"; }

declare -a samples
seconds=$(( minutes * 60 ))
for (( t = 10; t <= seconds; t += 10 )); do
  # The churning cameras are away from second 20 to 50 of each minute.
  case $(( t % 60 )) in
    20) stop_churn ;;
    50) start_churn ;;
  esac
  sleep 10
  samples+=("$(rss)")
done
ticks=$(cpu_ticks)
kill -INT "$watch_pid"
wait "$watch_pid" || true
stop_churn
stop_camsim || true

hz=$(getconf CLK_TCK)
answers_main=$(grep -o '"answers": *[0-9]*' "$work/camsim.out" | grep -o '[0-9]*$' || echo 0)
echo "watch of $count cameras for $minutes min, $churn leaving and coming back each minute"
echo "resident memory (kB), the last sample of each minute:"
first=
largest=0
for (( m = 1; m <= minutes; m++ )); do
  value=${samples[$(( m * 6 - 1 ))]}
  [ -n "$first" ] || first=$value
  change=$(awk -v a="$value" -v b="$first" 'BEGIN { printf "%.2f", (a - b) * 100 / b }')
  largest=$(awk -v a="$change" -v b="$largest" 'BEGIN { x = a < 0 ? -a : a; print (x > b ? x : b) }')
  echo "  minute $m: $value kB ($change % against minute 1)"
done
echo "largest change against minute 1: $largest %"
for kind in appeared changed left back conflict conflict_cleared overflow; do
  printf '  %s %s\n' "$kind" "$(grep -c "\"event\":\"$kind\"" "$work/events.jsonl" || true)"
done
echo "watch summary:"; sed 's/^/  /' "$work/watch.err"
echo "CPU: $ticks ticks at $hz Hz for about $answers_main answers of the steady cameras and the churning ones' on top:"
awk -v t="$ticks" -v hz="$hz" -v n="$answers_main" -v c="$count" -v k="$churn" 'BEGIN {
  if (n > 0) printf "  %.1f us per answer (answers counted by the steady simulator, scaled by %d/%d)\n",
    t / hz * 1e6 / (n * c / (c - k)), c, c - k }'
