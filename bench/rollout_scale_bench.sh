#!/usr/bin/env bash
# Rollout at scale: velmora-cli update sends one file to 2,000 simulated
# cameras, for every file size, cap and descriptor limit asked for: by default
# 1 and 8 MiB, every camera at once (no --parallel, its default) and
# --parallel 256, each with velmora-cli held to 1,024 descriptors in two ways:
# a soft limit of 1,024 under a higher hard one (the program may raise it) and
# 1,024 both soft and hard (it may not). The simulated cameras keep a limit of
# their own, raised as far as they need.
#
# usage: bench/rollout_scale_bench.sh [--bin DIR] [--count 2000] [--sizes-mib "1 8"]
#                                     [--parallels "all 256"] [--limits "soft hard"]
#                                     [--hash off|on]
#
# Every run reports the cameras verified, the write-progress datagrams the
# program dropped ("progress_dropped" of its JSON document and of --stats),
# its peak memory against the bound (the file size + 64 MiB), the rollout's
# total time and how fast the cameras read the uploads. Exits 1 when a camera
# is not verified or got a wrong upload, a datagram was dropped, or the peak
# memory reached the bound, in any run.
#
# It runs only inside a private network namespace of its own, so nothing it
# sends can leave this machine; every address it uses lies in 127.0.0.0/8.
set -euo pipefail

bin=build/bin
count=2000
sizes="1 8"
parallels="all 256"
limits="soft hard"
hash=off
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --sizes-mib) sizes=$2; shift 2 ;;
    --parallels) parallels=$2; shift 2 ;;
    --limits) limits=$2; shift 2 ;;
    --hash) hash=$2; shift 2 ;;
    *) echo "rollout_scale_bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done
for limit in $limits; do
  case "$limit" in soft | hard) ;; *) echo "rollout_scale_bench.sh: --limits takes soft and/or hard" >&2; exit 2 ;; esac
done

if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" "${args[@]}"
fi
name=rollout_scale_bench.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup time prlimit
export XDG_STATE_HOME=$work/state

# The cameras hold a search socket, a listening socket and an upload each.
need=$((count * 3 + 256))
hard=$(ulimit -Hn)
if [ "$hard" != unlimited ] && [ "$hard" -lt "$need" ]; then
  ulimit -Hn "$need" 2>/dev/null || {
    echo "$name: $count cameras need $need descriptors; the hard limit is $hard" >&2; exit 2; }
  hard=$need
fi
ulimit -n "$hard"
if [ "$hard" = unlimited ] || [ "$hard" -gt 1048576 ]; then hard=1048576; fi

"$camsim" --count "$count" --print-cameras > "$work/cameras.jsonl"
mapfile -t macs < <(field mac < "$work/cameras.jsonl")
mapfile -t ips < <(field ip < "$work/cameras.jsonl")
for ip in "${ips[@]}"; do
  case "$ip" in 127.*) ;; *) echo "$name: camera $ip outside 127.0.0.0/8" >&2; exit 2 ;; esac
done
mac_options=()
for mac in "${macs[@]}"; do mac_options+=(--mac "$mac"); done

echo "$count cameras, files ${sizes// /, } MiB, caps ${parallels// /, }, descriptor limits ${limits// /, }" \
     "(soft: 1024 under $hard, hard: 1024), cameras' own limit $(ulimit -n), camera hashing $hash"
failed=0
for size_mib in $sizes; do
  size=$((size_mib * 1024 * 1024))
  bound_kb=$(( (size + 64 * 1024 * 1024) / 1024 ))
  head -c "$size" /dev/urandom > "$work/fw.bin"
  sha=
  if [ "$hash" = on ]; then sha=$(sha256sum "$work/fw.bin" | cut -d' ' -f1); fi
  for cap in $parallels; do
    cap_options=()
    [ "$cap" = all ] || cap_options=(--parallel "$cap")
    for limit in $limits; do
      nofile=1024:$hard
      [ "$limit" = hard ] && nofile=1024:1024

      rm -f "$work/log.jsonl"
      start_camsim --count "$count" --upload-cameras "$count" --write-step-ms 0 \
        --upload-hash "$hash" --reboot-quiet-ms 500 --log "$work/log.jsonl"
      status=0
      start_ns=$(date +%s%N)
      timed "$work/cli.time" prlimit --nofile="$nofile" -- \
        "$cli" update --interface lo --requests 3 --interval-ms 150 --grace-ms 1000 \
        --file "$work/fw.bin" --format json --stats "${mac_options[@]}" "${cap_options[@]}" \
        > "$work/cli.json" 2> "$work/cli.err" || status=$?
      wall_ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
      stop_camsim || true

      verified=$(grep -o '"status": *"verified"' "$work/cli.json" | wc -l || true)
      dropped=$(grep -o '"progress_dropped": *[0-9]*' "$work/cli.json" | sed 's/.*: *//' | tail -1)
      stats_dropped=$(awk '/^progress_dropped / {print $2}' "$work/cli.err")
      stats_rss=$(awk '/^max_rss_kb / {print $2}' "$work/cli.err")
      update_ms=$(awk '/^update_ms / {print $2}' "$work/cli.err")
      upload_ms=$(awk '/^upload_ms / {print $2}' "$work/cli.err")
      read -r cpu time_rss < "$work/cli.time"
      read -r uploads _ span bad <<< "$(camera_side 0)"
      peak=${stats_rss:-0}
      [ "$time_rss" -gt "$peak" ] && peak=$time_rss

      problems=()
      [ "$status" -eq 0 ] || problems+=("exit $status")
      [ "$verified" -eq "$count" ] || problems+=("$((count - verified)) cameras not verified")
      [ "$uploads" -eq "$count" ] && [ "$bad" -eq 0 ] || problems+=("$uploads uploads read, $bad wrong")
      if [ -z "$dropped" ] || [ "$dropped" -ne 0 ] || [ "${stats_dropped:-0}" -ne 0 ]; then
        problems+=("progress datagrams dropped: ${dropped:-missing} (stats ${stats_dropped:-missing})")
      fi
      [ "$peak" -lt "$bound_kb" ] || problems+=("peak memory over the bound")

      echo "file ${size_mib} MiB, cap $cap, nofile $nofile:"
      echo "  verified $verified/$count; progress dropped ${dropped:-missing}; peak memory $((peak / 1024)) MiB" \
           "(bound $((bound_kb / 1024)) MiB; --stats $(( ${stats_rss:-0} / 1024 )) MiB, GNU time $((time_rss / 1024)) MiB)"
      echo "  total ${wall_ms} ms (update ${update_ms:-?} ms, last upload sent at ${upload_ms:-?} ms);" \
           "cameras read $(mibps $((size * count)) "$span") MiB/s over ${span} ms; CPU ${cpu} s"
      if [ ${#problems[@]} -eq 0 ]; then
        echo "  PASS"
      else
        joined=$(printf '%s; ' "${problems[@]}")
        echo "  FAIL: ${joined%; }"
        # The statuses of the cameras, and what the program said besides
        # progress lines and figures.
        echo "    statuses: $(grep -o '"status": *"[^"]*"' "$work/cli.json" | sed 's/.*: *//' | sort | uniq -c |
                              awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, substr($0, index($0, $2)) }')"
        grep -v -E -e '^([0-9A-F]{2}:){5}[0-9A-F]{2} ' \
          -e '^(cameras|upload_ms|update_ms|max_rss_kb|progress_dropped|sent_ms) ' "$work/cli.err" |
          head -5 | sed 's/^/    /' || true
        failed=1
      fi
    done
  done
done

[ "$failed" -eq 0 ] && echo "OK" || exit 1
