#!/usr/bin/env bash
# Firmware upload benchmark: velmora-cli update sends one file to 1, 8 and 32
# simulated cameras at once; curl -F upfile=@FILE posts the same file to the
# same cameras in the same run. Reports throughput per camera and in total,
# the ratio against curl (target: at least 1), and the uploader's peak memory
# (target: below the file size + 64 MiB whatever the number of cameras).
#
# Both sides are timed where the simulated camera reads them: from accepting
# the connection to the last byte of the body (its log's "recv_ms"), so neither
# gains from socket buffers. The client's own view is printed beside it.
#
# usage: bench/upload_bench.sh [--bin DIR] [--size-mib M] [--counts "1 8 32"] [--hash on|off]
#
# With --hash on (the default) every camera hashes what it reads and the
# script checks each upload's SHA-256; the camera's hashing then bounds both
# sides' speed. --hash off checks sizes only and times the uploaders themselves.
#
# It runs only inside a private network namespace of its own (root, or an
# unprivileged user namespace where the system allows one), so
# nothing it sends can leave this machine.
set -euo pipefail

bin=build/bin
size_mib=64
counts="1 8 32"
hash=on
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --size-mib) size_mib=$2; shift 2 ;;
    --counts) counts=$2; shift 2 ;;
    --hash) hash=$2; shift 2 ;;
    *) echo "upload_bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

# Everything below runs in a private network namespace with loopback only.
if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --size-mib "$size_mib" \
       --counts "$counts" --hash "$hash"
fi
name=upload_bench.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup curl

max=0
for n in $counts; do [ "$n" -gt "$max" ] && max=$n; done
size=$((size_mib * 1024 * 1024))
head -c "$size" /dev/urandom > "$work/fw.bin"
sha=
[ "$hash" = on ] && sha=$(sha256sum "$work/fw.bin" | cut -d' ' -f1)

"$camsim" --count "$max" --print-cameras > "$work/cameras.jsonl"
# Rebooted cameras answer the next run's search at once.
start_camsim --count "$max" --upload-cameras "$max" --write-step-ms 1 --upload-hash "$hash" \
  --reboot-quiet-ms 0 --log "$work/log.jsonl"

mapfile -t macs < <(field mac < "$work/cameras.jsonl")
mapfile -t ips < <(field ip < "$work/cameras.jsonl")
mapfile -t ports < <(field http_port < "$work/cameras.jsonl")

echo "file ${size_mib} MiB, cameras $counts, camera hashing $hash; MiB/s as the cameras read it"
failed=0
limit_kb=$(( (size + 64 * 1024 * 1024) / 1024 ))
for n in $counts; do
  args=()
  for i in $(seq 0 $((n - 1))); do args+=(--mac "${macs[$i]}"); done

  lines=$(wc -l < "$work/log.jsonl")
  "$cli" update --interface lo --requests 2 --interval-ms 100 --grace-ms 400 \
    --file "$work/fw.bin" "${args[@]}" --stats > "$work/cli.out" 2> "$work/cli.err" || {
      echo "upload_bench.sh: velmora-cli update failed for $n cameras:" >&2
      grep -v '^sent_ms' "$work/cli.err" >&2; grep -v ' %$' "$work/cli.out" >&2; exit 1; }
  read -r v_n v_mean v_span v_bad <<< "$(camera_side "$lines")"
  rss_kb=$(awk '/^max_rss_kb/ {print $2}' "$work/cli.err")
  client_ms=$(awk '/^upload_ms/ {print $2}' "$work/cli.err")

  lines=$(wc -l < "$work/log.jsonl")
  pids=()
  for i in $(seq 0 $((n - 1))); do
    curl -s -o /dev/null -F "upfile=@$work/fw.bin" \
      "http://${ips[$i]}:${ports[$i]}/appupdate.cgi" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  sleep 0.2
  read -r c_n c_mean c_span c_bad <<< "$(camera_side "$lines")"

  v_per=$(mibps "$size" "$v_mean"); c_per=$(mibps "$size" "$c_mean")
  v_all=$(mibps $((size * n)) "$v_span"); c_all=$(mibps $((size * n)) "$c_span")
  echo "cameras $n:"
  echo "  velmora per camera $v_per, total $v_all (client: all written after ${client_ms} ms)"
  echo "  curl    per camera $c_per, total $c_all"
  echo "  ratio   per camera $(ratio "$v_per" "$c_per"), total $(ratio "$v_all" "$c_all")"
  echo "  velmora-cli peak memory $((rss_kb / 1024)) MiB (limit $((limit_kb / 1024)) MiB)"
  if [ "$v_n" -ne "$n" ] || [ "$v_bad" -ne 0 ] || [ "$c_n" -ne "$n" ] || [ "$c_bad" -ne 0 ]; then
    echo "  FAILED: uploads seen $v_n/$n (bad $v_bad), curl $c_n/$n (bad $c_bad)" >&2
    failed=1
  fi
  if [ "$rss_kb" -ge "$limit_kb" ]; then
    echo "  FAILED: peak memory above the file size + 64 MiB" >&2
    failed=1
  fi
done

stop_camsim || true
[ "$failed" -eq 0 ] && echo "OK: every upload arrived whole" || exit 1
