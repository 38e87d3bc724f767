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
if [ "$(ip -o link show | wc -l)" -ne 1 ]; then
  echo "upload_bench.sh: the namespace has more than lo; stopping" >&2
  exit 2
fi

camsim=$bin/velmora-camsim
cli=$bin/velmora-cli
for program in "$camsim" "$cli"; do
  [ -x "$program" ] || { echo "upload_bench.sh: $program not built" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "upload_bench.sh: curl is missing (scripts/install-deps)" >&2; exit 2; }

work=$(mktemp -d)
camsim_pid=
cleanup() {
  if [ -n "$camsim_pid" ]; then kill "$camsim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

max=0
for n in $counts; do [ "$n" -gt "$max" ] && max=$n; done
size=$((size_mib * 1024 * 1024))
head -c "$size" /dev/urandom > "$work/fw.bin"
sha=
[ "$hash" = on ] && sha=$(sha256sum "$work/fw.bin" | cut -d' ' -f1)

"$camsim" --count "$max" --print-cameras > "$work/cameras.jsonl"
mkfifo "$work/ready"
# Rebooted cameras answer the next run's search at once.
"$camsim" --count "$max" --upload-cameras "$max" --write-step-ms 1 --upload-hash "$hash" \
  --reboot-quiet-ms 0 \
  --log "$work/log.jsonl" \
  > "$work/ready" &
camsim_pid=$!
exec 3< "$work/ready"
read -r line <&3
[ "$line" = ready ] || { echo "upload_bench.sh: camsim did not start" >&2; exit 1; }

field() { grep -o "\"$1\": \"\\?[^,}\"]*" | sed 's/.*: "\?//'; }
mapfile -t macs < <(field mac < "$work/cameras.jsonl")
mapfile -t ips < <(field ip < "$work/cameras.jsonl")
mapfile -t ports < <(field http_port < "$work/cameras.jsonl")

# From the upload lines appended since line $1: "<count> <mean recv_ms> <span ms> <bad>",
# where span runs from the first accept to the last byte and bad counts uploads
# whose size or SHA-256 differ from the file.
camera_side() {
  tail -n +"$(( $1 + 1 ))" "$work/log.jsonl" | grep '"event": "upload"' |
    awk -v size="$size" -v sha="$sha" '
      { match($0, /"t_ms": [0-9]+/); t = substr($0, RSTART + 8, RLENGTH - 8) + 0
        match($0, /"recv_ms": [0-9]+/); r = substr($0, RSTART + 11, RLENGTH - 11) + 0
        match($0, /"size": [0-9]+/); s = substr($0, RSTART + 8, RLENGTH - 8) + 0
        if (s != size || (sha != "" && index($0, sha) == 0)) bad++
        n++; sum += r; if (n == 1 || t - r < first) first = t - r; if (t > last) last = t }
      END { printf "%d %.1f %d %d\n", n, (n ? sum / n : 0), last - first, bad + 0 }'
}
mibps() { awk -v bytes="$1" -v ms="$2" 'BEGIN { printf "%.1f", (ms > 0 ? bytes / 1048576 / (ms / 1000) : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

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

kill -TERM "$camsim_pid"
cat <&3 > /dev/null
wait "$camsim_pid" || true
camsim_pid=
exec 3<&-
[ "$failed" -eq 0 ] && echo "OK: every upload arrived whole" || exit 1
