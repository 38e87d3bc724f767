#!/usr/bin/env bash
# End-to-end discovery benchmark: velmora-camsim simulates thousands of cameras
# on loopback, each answering every request within a random 0..J ms, and
# velmora-cli runs one whole search with the product's timing. It checks that
# every camera is listed exactly once and reports the time from the first
# request to the last new row.
#
# usage: bench/e2e_search.sh [--bin DIR] [--count N] [--jitter-ms J] [--runs R]
#
# It runs only inside a private network namespace of its own (root, or an
# unprivileged user namespace where the system allows one), so
# nothing it sends can leave this machine.
set -euo pipefail

bin=build/bin
count=5000
jitter=50
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --jitter-ms) jitter=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "e2e_search.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

# Everything below runs in a private network namespace with loopback only.
if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --count "$count" \
       --jitter-ms "$jitter" --runs "$runs"
fi
name=e2e_search.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup time

macs_of() { field mac < "$1" | sort -u; }
# UDP datagrams this namespace dropped for a full receive buffer, so far.
udp_buffer_drops() {
  awk '/^Udp:/ { if (!names) { for (i = 1; i <= NF; i++) col[$i] = i; names = 1 }
                 else print $col["RcvbufErrors"] }' /proc/net/snmp
}

echo "cameras $count, answers delayed 0..${jitter} ms, velmora-cli search with the default timing"
failed=0
figures=()
for run in $(seq 1 "$runs"); do
  # Each run has cameras of its own seed.
  "$camsim" --count "$count" --seed "$run" --print-cameras > "$work/cameras.jsonl"
  macs_of "$work/cameras.jsonl" > "$work/expected"
  expected=$(wc -l < "$work/expected")
  [ "$expected" -eq "$count" ] || { echo "e2e_search.sh: camsim made $expected distinct MACs" >&2; exit 1; }
  start_camsim --count "$count" --jitter-ms "$jitter" --seed "$run"

  drops_before=$(udp_buffer_drops)
  start=$(date +%s%N)
  timed "$work/cli_cpu" "$cli" search --interface lo --stats --format json \
    > "$work/rows.json" 2> "$work/stats"
  wall_ms=$(( ($(date +%s%N) - start) / 1000000 ))

  drops=$(( $(udp_buffer_drops) - drops_before ))
  stop_camsim
  camsim_stats=$(cat "$work/camsim.out")

  rows=$(field mac < "$work/rows.json" | wc -l)
  macs_of "$work/rows.json" > "$work/listed"
  distinct=$(wc -l < "$work/listed")
  lost=$(comm -23 "$work/expected" "$work/listed" | wc -l)
  strangers=$(comm -13 "$work/expected" "$work/listed" | wc -l)
  last_row_ms=$(awk '/^first_request_to_last_new_row_ms/ {print $2}' "$work/stats")
  echo "run $run: listed $rows (distinct $distinct), lost $lost, strangers $strangers," \
       "first_request_to_last_new_row_ms $last_row_ms, whole search ${wall_ms} ms"
  echo "       datagrams dropped for a full receive buffer: $drops"
  echo "       camsim: $camsim_stats"
  echo "       cli CPU $(cut -d' ' -f1 "$work/cli_cpu") s, peak $(cut -d' ' -f2 "$work/cli_cpu") KiB"
  if [ "$rows" -ne "$count" ] || [ "$distinct" -ne "$count" ] || [ "$lost" -ne 0 ] ||
     [ "$strangers" -ne 0 ]; then
    failed=1
  fi
  figures+=("$last_row_ms")
done

sorted=$(printf '%s\n' "${figures[@]}" | sort -n)
median=$(echo "$sorted" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "first_request_to_last_new_row_ms: median $median, all: $(echo $sorted)"
if [ "$failed" -ne 0 ]; then
  echo "FAILED: not every camera was listed exactly once" >&2
  exit 1
fi
echo "OK: every camera listed exactly once in every run"
