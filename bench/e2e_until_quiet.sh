#!/usr/bin/env bash
# The whole scripted search against thousands of simulated cameras, side by
# side: velmora-cli search with the window's cycle (50 requests 200 ms apart,
# then 4 s of listening) and with --until-quiet, which ends once no new camera
# has answered for that long. Reports the time of each and the cameras listed.
#
# usage: bench/e2e_until_quiet.sh [--bin DIR] [--count N] [--jitter-ms J] [--quiet-ms MS] [--runs R]
#
# It runs only inside a private network namespace of its own (needs root), so
# nothing it sends can leave this machine.
set -euo pipefail

bin=build/bin
count=5000
jitter=50
quiet=500
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --jitter-ms) jitter=$2; shift 2 ;;
    --quiet-ms) quiet=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "e2e_until_quiet.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

# Everything below runs in a private network namespace with loopback only.
if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --count "$count" --jitter-ms "$jitter" --quiet-ms "$quiet" \
       --runs "$runs"
fi
name=e2e_until_quiet.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup

# One search with the given extra options against fresh cameras; prints
# "WALL_MS LISTED".
search_once() {
  local seed=$1; shift
  start_camsim --count "$count" --jitter-ms "$jitter" --seed "$seed"
  local start wall listed
  start=$(date +%s%N)
  "$cli" search --interface lo --quiet --format json "$@" > "$work/rows.json"
  wall=$(( ($(date +%s%N) - start) / 1000000 ))
  stop_camsim || true
  listed=$(field mac < "$work/rows.json" | sort -u | wc -l)
  echo "$wall $listed"
}

echo "cameras $count, answers delayed 0..${jitter} ms"
printf '%-5s %-28s %-28s\n' run "default cycle" "--until-quiet $quiet"
failed=0
for run in $(seq 1 "$runs"); do
  read -r full_ms full_listed < <(search_once "$run")
  read -r quiet_ms quiet_listed < <(search_once "$run" --until-quiet "$quiet")
  printf '%-5s %-28s %-28s\n' "$run" "${full_ms} ms, ${full_listed} listed" \
    "${quiet_ms} ms, ${quiet_listed} listed"
  if [ "$full_listed" -ne "$count" ] || [ "$quiet_listed" -ne "$count" ]; then
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "FAILED: a search did not list every camera" >&2
  exit 1
fi
echo "OK: both list every camera in every run"
