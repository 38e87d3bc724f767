#!/usr/bin/env bash
# The watch under a flood of MACs: one device (velmora-camsim --flood-macs)
# answers every search with RATE answers a second, each with a MAC never seen,
# from one address. velmora-cli watch runs for SECONDS with --max-cameras CAP
# (none given: the watch's default), then gets SIGINT. Reports the bytes it
# wrote to stdout, its peak resident memory (GNU time), how long it took from
# SIGINT to its exit, and its summary.
#
# usage: bench/watch_flood.sh [--bin DIR] [--rate RATE] [--seconds S] [--max-cameras CAP]
#
# Targets: stdout under 20 MB and peak RSS under 100 MiB with --max-cameras
# 10000; peak RSS under 300 MiB at the default cap. A watch built without
# --max-cameras is run with --max-cameras default, i.e. without the option.
#
# It runs only inside a private network namespace of its own, so nothing it
# sends can leave this machine.
set -euo pipefail

bin=build/bin
rate=100000
seconds=60
cap=default
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --max-cameras) cap=$2; shift 2 ;;
    *) echo "watch_flood.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --rate "$rate" --seconds "$seconds" --max-cameras "$cap"
fi
name=watch_flood.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup time
export XDG_RUNTIME_DIR=$work

# The flooder is the camsim of its own binary folder: the watch under test may
# be an older build that had no flood.
flood_bin=${FLOOD_BIN:-$(dirname "$0")/../build/bin}
camsim=$flood_bin/velmora-camsim
start_camsim --count 1 --first-ip 127.0.10.1 --flood-macs "$rate"

cap_args=()
[ "$cap" = default ] || cap_args=(--max-cameras "$cap")
/usr/bin/time -f '%M' -o "$work/rss" \
  "$cli" watch --interface lo "${cap_args[@]}" > "$work/events.jsonl" 2> "$work/watch.err" &
time_pid=$!
sleep "$seconds"
watch_pid=$(pgrep -P "$time_pid" -x velmora-cli || true)
stopped_at=$(date +%s%N)
[ -n "$watch_pid" ] && kill -INT "$watch_pid"
# A watch that ignores SIGINT gets 20 s, then SIGKILL.
for (( i = 0; i < 200; i++ )); do
  kill -0 "$time_pid" 2>/dev/null || break
  sleep 0.1
done
killed=no
if kill -0 "$time_pid" 2>/dev/null; then
  killed=yes
  kill -KILL "$watch_pid" 2>/dev/null || true
fi
status=0
wait "$time_pid" || status=$?
ended_at=$(date +%s%N)
stop_camsim || true

flood=$(grep -o '"flood_answers": *[0-9]*' "$work/camsim.out" | grep -o '[0-9]*$' || echo 0)
echo "watch under a flood of $rate new MACs/s for $seconds s, --max-cameras $cap"
echo "  flood answers sent: $flood"
echo "  stdout: $(stat -c %s "$work/events.jsonl") bytes, $(wc -l < "$work/events.jsonl") lines"
echo "  peak RSS: $(tail -n 1 "$work/rss" | grep -o '^[0-9]*' || echo '?') KiB"
echo "  SIGINT to exit: $(( (ended_at - stopped_at) / 1000000 )) ms (exit $status, killed: $killed)"
for kind in appeared conflict directory_full overflow; do
  printf '  %s lines: %s\n' "$kind" "$(grep -c "\"event\":\"$kind\"" "$work/events.jsonl" || true)"
done
echo "watch summary:"; grep -v '^Command' "$work/watch.err" | sed 's/^/  /' | tail -n 20
