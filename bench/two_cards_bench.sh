#!/usr/bin/env bash
# Two network cards, thousands of cameras behind each: the test network of
# scripts/test-network (a PC with card-a and card-b, each to a switch of
# simulated cameras answering within a random 0..J ms), and one velmora-cli
# search on every card with the product's timing. It checks that every camera
# is listed exactly once, with the card it is behind, and reports the time from
# the first request to the last new row and the answers taken in per second.
#
# usage: bench/two_cards_bench.sh [--bin DIR] [--cli PROGRAM] [--count N] [--jitter-ms J] [--runs R]
#   N cameras behind each card (5000); --cli searches with another velmora-cli
#   (an older build, side by side), whose rows need not name their card
#
# Root only (the test network's namespaces); nothing it sends leaves them.
set -euo pipefail

bin=build/bin
cli=
count=5000
jitter=50
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --jitter-ms) jitter=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "two_cards_bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "two_cards_bench.sh: needs root (network namespaces)" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$bin" && pwd)
camsim=$bin/velmora-camsim
cli=${cli:-$bin/velmora-cli}
for program in "$camsim" "$cli"; do
  [ -x "$program" ] || { echo "two_cards_bench.sh: $program not built" >&2; exit 2; }
done

prefix=vb$$
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  "$here/../scripts/test-network" down "$prefix" || true
  rm -rf "$work"
}
trap cleanup EXIT
"$here/../scripts/test-network" up "$prefix"

# Starts camsim in a switch's namespace and waits for its "ready".
start_switch() {
  local ns=$1 first=$2 seed=$3 fifo=$work/ready-$1
  rm -f "$fifo"
  mkfifo "$fifo"
  ip netns exec "$ns" "$camsim" --interface sw --first-ip "$first" --count "$count" \
    --jitter-ms "$jitter" --seed "$seed" > "$fifo" &
  pids+=($!)
  local line
  read -r line < "$fifo" || true
  [ "$line" = ready ] || { echo "two_cards_bench.sh: camsim in $ns did not start" >&2; exit 1; }
}

# "MAC CARD" for each camera camsim prints (JSON lines on stdin).
macs_with() {
  python3 -c '
import json, sys
for line in sys.stdin:
    print(json.loads(line)["mac"].upper(), sys.argv[1])' "$1"
}

# The MAC and card of each row, "MAC CARD" a line, sorted.
rows_of() {
  python3 -c '
import json, sys
for row in json.load(open(sys.argv[1]))["cameras"]:
    print(row["mac"].upper(), row.get("interface"))' "$1" | sort
}

echo "two cards, $count cameras behind each, answers delayed 0..${jitter} ms," \
     "velmora-cli search on every card with the default timing"
failed=0
figures=()
rates=()
for run in $(seq 1 "$runs"); do
  { "$camsim" --first-ip 198.18.32.1 --count "$count" --seed "$run" --print-cameras |
      macs_with card-a
    "$camsim" --first-ip 198.18.96.1 --count "$count" --seed "$((run + 100))" --print-cameras |
      macs_with card-b
  } | sort > "$work/expected"
  start_switch "$prefix-a" 198.18.32.1 "$run"
  start_switch "$prefix-b" 198.18.96.1 "$((run + 100))"

  ip netns exec "$prefix-pc" "$cli" search --stats --format json > "$work/rows.json" 2> "$work/stats"
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()

  rows_of "$work/rows.json" > "$work/listed"
  rows=$(wc -l < "$work/listed")
  distinct=$(cut -d' ' -f1 "$work/listed" | sort -u | wc -l)
  wrong=$(comm -3 "$work/expected" "$work/listed" | wc -l)
  last_row_ms=$(awk '/^first_request_to_last_new_row_ms/ {print $2}' "$work/stats")
  rate=$(( last_row_ms > 0 ? 2 * count * 1000 / last_row_ms : 0 ))
  echo "run $run: listed $rows (distinct $distinct), missing or on the wrong card $wrong," \
       "first_request_to_last_new_row_ms $last_row_ms, new rows per second $rate"
  grep '^cards_' "$work/stats" | sed 's/^/       /' || true
  if [ "$rows" -ne $((2 * count)) ] || [ "$distinct" -ne $((2 * count)) ] || [ "$wrong" -ne 0 ]; then
    failed=1
  fi
  figures+=("$last_row_ms")
  rates+=("$rate")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "first_request_to_last_new_row_ms: median $(median "${figures[@]}"), all: ${figures[*]}"
echo "new rows per second: median $(median "${rates[@]}")"
if [ "$failed" -ne 0 ]; then
  echo "FAILED: not every camera was listed exactly once with its card" >&2
  exit 1
fi
echo "OK: every camera listed exactly once, with its card, in every run"
