#!/usr/bin/env bash
# End-to-end plan benchmark: velmora-camsim simulates N cameras on loopback,
# velmora-cli applies a plan that gives every one of them a new static address,
# then searches and verifies each by MAC. It checks that every camera is
# verified, reports the time from the first request to the verdict, and reads
# camsim's log to show that all requests went out in one set of five rounds
# (ticks), not one set per camera.
#
# usage: bench/plan_apply_e2e.sh [--bin DIR] [--count N] [--runs R]
#
# It runs only inside a private network namespace of its own, so nothing it
# sends can leave this machine.
set -euo pipefail

bin=build/bin
count=1000
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "plan_apply_e2e.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --count "$count" --runs "$runs"
fi
name=plan_apply_e2e.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup
# The journal of these runs stays in the scratch directory.
export XDG_STATE_HOME=$work/state

echo "cameras $count: a plan gives each a new static address; plan apply with --stats"
failed=0
for run in $(seq 1 "$runs"); do
  "$camsim" --count "$count" --seed "$run" --print-cameras > "$work/cameras.jsonl"
  # Addresses 127.2.x.y, apart from camsim's own, each camera its own.
  grep -o '"mac": *"[^"]*"' "$work/cameras.jsonl" | sed 's/.*"\([^"]*\)"$/\1/' |
    awk 'BEGIN { print "mac,label,ip,netmask,gateway,dhcp" }
         { k = NR - 1; printf "%s,cam %d,127.2.%d.%d,255.0.0.0,127.0.0.1,off\n", $1, k, int(k / 200), k % 200 + 1 }' \
    > "$work/plan.csv"
  planned=$(( $(wc -l < "$work/plan.csv") - 1 ))
  [ "$planned" -eq "$count" ] || { echo "plan_apply_e2e.sh: planned $planned cameras" >&2; exit 1; }

  start_camsim --count "$count" --seed "$run" --log "$work/camsim.jsonl"

  status=0
  "$cli" plan apply "$work/plan.csv" --interface lo --requests 5 --interval-ms 200 \
    --grace-ms 1500 --format json --stats > "$work/results.json" 2> "$work/stats" || status=$?

  stop_camsim

  verified=$(grep -c '"status": *"verified"' "$work/results.json" || true)
  verdict_ms=$(awk '/^first_request_to_verdict_ms/ {print $2}' "$work/stats")
  rounds_ms=$(awk '/^first_request_to_last_round_ms/ {print $2}' "$work/stats")
  per_round=$(awk '/^requests_per_round/ {print $2}' "$work/stats")
  rounds=$(awk '/^rounds/ {print $2}' "$work/stats")
  # The IP change requests camsim handled: how many, over what span, and in
  # how many bursts (a gap of over 100 ms starts a new one). camsim stamps a
  # request when it handles it, so a busy camsim can merge two rounds into one
  # burst; a round per camera would take count seconds instead of one.
  read -r requests span ticks < <(grep '"event": *"apply"' "$work/camsim.jsonl" |
    grep '"request": *"ip_change"' | sed 's/.*"t_ms": *\([0-9]*\).*/\1/' | sort -n |
    awk 'NR == 1 { first = $1; ticks = 1 } NR > 1 && $1 - last > 100 { ticks++ }
         { last = $1 } END { print NR, last - first, ticks }')
  echo "run $run: exit $status, verified $verified of $count, rounds $rounds, requests_per_round $per_round," \
       "first_request_to_last_round_ms $rounds_ms, first_request_to_verdict_ms $verdict_ms"
  echo "       camsim applied $requests IP changes over ${span} ms in $ticks bursts"
  if [ "$status" -ne 0 ] || [ "$verified" -ne "$count" ] || [ "$rounds" -ne 5 ] ||
     [ "$span" -gt 2000 ] ||
     [ "$requests" -ne $(( 5 * count )) ]; then
    failed=1
  fi
  rm -f "$work/camsim.jsonl"
done
if [ "$failed" -ne 0 ]; then
  echo "FAILED: not every camera verified in five shared rounds" >&2
  exit 1
fi
echo "OK: every camera verified; five rounds for all cameras together, within 2 s of camsim time"
