#!/usr/bin/env bash
# Firmware rollout benchmark: velmora-cli update sends one file to many
# simulated cameras with at most N uploads at once (8, 32 and all by default),
# against curl -F upfile=@FILE to the same cameras with the same cap (xargs -P N). Reports the rollout's total
# time (uploads, reboots and the proof of every camera's new version), its peak
# memory (target: below the file size + 64 MiB at every cap) and the aggregate
# throughput of both sides as the cameras read it (target ratio: at least 1).
# Then runs canary rollouts whose canary comes back with its old version: the
# other cameras must receive nothing, every time.
#
# usage: bench/rollout_bench.sh [--bin DIR] [--cameras 256] [--size-mib 8]
#                               [--caps "8 32 all"] [--canary-runs 10] [--hash off|on]
#
# Throughput is timed where the simulated cameras read the uploads: from the
# first accepted connection to the last byte of the last body (their log's
# "t_ms" and "recv_ms"). curl is told not to wait for "100 Continue", which would
# cost it a second per upload against these cameras. With --hash on every camera also hashes what it reads,
# which then bounds both sides alike; off (the default) checks sizes only.
#
# It runs only inside a private network namespace of its own, so nothing it
# sends can leave this machine; every address it uses lies in 127.0.0.0/8.
set -euo pipefail

bin=build/bin
cameras=256
size_mib=8
caps="8 32 all"
canary_runs=10
hash=off
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --cameras) cameras=$2; shift 2 ;;
    --size-mib) size_mib=$2; shift 2 ;;
    --caps) caps=$2; shift 2 ;;
    --canary-runs) canary_runs=$2; shift 2 ;;
    --hash) hash=$2; shift 2 ;;
    *) echo "rollout_bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --cameras "$cameras" --size-mib "$size_mib" \
       --caps "$caps" --canary-runs "$canary_runs" --hash "$hash"
fi
name=rollout_bench.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup curl
# The journal of these updates stays with the run.
export XDG_STATE_HOME=$work/state

size=$((size_mib * 1024 * 1024))
head -c "$size" /dev/urandom > "$work/fw.bin"
sha=
[ "$hash" = on ] && sha=$(sha256sum "$work/fw.bin" | cut -d' ' -f1)
"$camsim" --count "$cameras" --print-cameras > "$work/cameras.jsonl"
mapfile -t macs < <(field mac < "$work/cameras.jsonl")
mapfile -t ips < <(field ip < "$work/cameras.jsonl")
mapfile -t ports < <(field http_port < "$work/cameras.jsonl")
for ip in "${ips[@]}"; do
  case "$ip" in 127.*) ;; *) echo "rollout_bench.sh: camera $ip outside 127.0.0.0/8" >&2; exit 2 ;; esac
done

# velmora-cli update to every camera, found by a short search on lo; the
# results as CSV on stdout, the figures of --stats on stderr.
rollout() {
  local mac_options=()
  for mac in "${macs[@]}"; do mac_options+=(--mac "$mac"); done
  "$cli" update --interface lo --requests 3 --interval-ms 150 --grace-ms 1000 \
    --file "$work/fw.bin" --format csv --stats "${mac_options[@]}" "$@" \
    > "$work/cli.out" 2> "$work/cli.err"
}

# A fresh set of cameras, so that every run starts from the versions listed.
fresh_cameras() {
  rm -f "$work/log.jsonl"
  start_camsim --count "$cameras" --upload-cameras "$cameras" --write-step-ms 0 \
    --upload-hash "$hash" --reboot-quiet-ms 500 --log "$work/log.jsonl" "$@"
}

max_open() {
  log_events "$1" accept | grep -o '"open_uploads": *[0-9]*' | sed 's/.*: *//' |
    awk '{ if ($1 > m) m = $1 } END { print m + 0 }'
}

echo "file ${size_mib} MiB, $cameras cameras, caps $caps, camera hashing $hash"
failed=0
limit_kb=$(( (size + 64 * 1024 * 1024) / 1024 ))
for cap in $caps; do
  n=$cap; [ "$cap" = all ] && n=$cameras
  fresh_cameras
  rollout --parallel "$n" || {
      echo "rollout_bench.sh: the rollout failed at cap $cap:" >&2
      grep -v ' verified: ' "$work/cli.err" | tail >&2; grep -v ',verified,' "$work/cli.out" | head >&2; exit 1; }
  read -r v_n _ v_span v_bad <<< "$(camera_side 0)"
  v_open=$(max_open 0)
  rss_kb=$(awk '/^max_rss_kb/ {print $2}' "$work/cli.err")
  total_ms=$(awk '/^update_ms/ {print $2}' "$work/cli.err")
  verified=$(grep -c ',verified,' "$work/cli.out" || true)

  lines=$(wc -l < "$work/log.jsonl")
  for i in $(seq 0 $((cameras - 1))); do
    echo "http://${ips[$i]}:${ports[$i]}/appupdate.cgi"
  done | xargs -P "$n" -n 1 curl -s -o /dev/null -H "Expect:" -F "upfile=@$work/fw.bin"
  # The last camera logs its upload as it reads the last byte.
  for _ in $(seq 50); do
    [ "$(log_events "$lines" upload | wc -l)" -ge "$cameras" ] && break
    sleep 0.1
  done
  read -r c_n _ c_span c_bad <<< "$(camera_side "$lines")"
  c_open=$(max_open "$lines")
  stop_camsim || true

  v_all=$(mibps $((size * cameras)) "$v_span"); c_all=$(mibps $((size * cameras)) "$c_span")
  echo "cap $cap:"
  echo "  rollout  total ${total_ms} ms to $verified/$cameras verified; uploads $v_all MiB/s (span ${v_span} ms, at most $v_open open)"
  echo "  curl     uploads $c_all MiB/s (span ${c_span} ms, at most $c_open open)"
  echo "  ratio    $(ratio "$v_all" "$c_all")"
  echo "  peak memory $((rss_kb / 1024)) MiB (limit $((limit_kb / 1024)) MiB)"
  if [ "$v_n" -ne "$cameras" ] || [ "$v_bad" -ne 0 ] || [ "$c_n" -ne "$cameras" ] || [ "$c_bad" -ne 0 ] ||
     [ "$verified" -ne "$cameras" ] || [ "$v_open" -gt "$n" ]; then
    echo "  FAILED: uploads $v_n/$cameras (bad $v_bad, verified $verified, open $v_open), curl $c_n/$cameras (bad $c_bad)" >&2
    failed=1
  fi
  if [ "$rss_kb" -ge "$limit_kb" ]; then
    echo "  FAILED: peak memory above the file size + 64 MiB" >&2
    failed=1
  fi
done

# The canary comes back with its old version: nothing may reach the others.
leaked=0
for run in $(seq "$canary_runs"); do
  fresh_cameras --same-version 0
  status=0
  rollout --canary 1 || status=$?
  stop_camsim || true
  others=$(grep -E '"event": *"(accept|upload|reboot)"' "$work/log.jsonl" |
    { grep -v "\"mac\": *\"${macs[0]}\"" || true; } | wc -l)
  skipped=$(grep -c ',skipped,' "$work/cli.out" || true)
  if [ "$status" -ne 1 ] || [ "$others" -ne 0 ] || [ "$skipped" -ne $((cameras - 1)) ]; then
    echo "  canary run $run FAILED: exit $status, $others events at other cameras, $skipped skipped" >&2
    leaked=$((leaked + 1))
  fi
done
echo "canary runs: $canary_runs, with bytes to the other cameras: $leaked"
[ "$leaked" -eq 0 ] || failed=1

[ "$failed" -eq 0 ] && echo "OK" || exit 1
