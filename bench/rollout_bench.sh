#!/usr/bin/env bash
# Firmware rollout benchmark: velmora-cli update sends one file to many
# simulated cameras with at most N uploads at once, against two curl
# references to the same cameras with the same cap: one curl process that runs
# every upload itself (curl --parallel --parallel-max N, the stronger one) and
# one curl process per camera (xargs -P N). Reports the rollout's total time
# (uploads, reboots and the proof of every camera's new version), its peak
# memory (hard limit: below the file size + 64 MiB), the aggregate throughput
# of every side as the cameras read it, and the CPU seconds (user + system) per
# GiB sent of velmora-cli and of the curl --parallel process.
# Then runs canary rollouts whose canary comes back with its old version: the
# other cameras must receive nothing, every time.
#
# usage: bench/rollout_bench.sh [--bin DIR] [--cameras N] [--size-mib M] [--caps "8 32 all"]
#                               [--runs 3] [--canary-runs 10] [--hash off|on]
#
# Without --cameras, --size-mib and --caps it runs two set-ups: 256 cameras with
# 8 MiB at caps 8, 32 and all, then 8 cameras with 64 MiB at cap all. Any of the
# three makes it one set-up, the others at 256, 8 and "8 32 all". The canary runs
# use the first set-up's cameras and file.
#
# Every cap is run --runs times on fresh cameras; the figures are the medians
# of the runs. A missed target (throughput ratio against curl --parallel at
# least 1, CPU per GiB at most curl --parallel's, peak memory under its limit),
# unverified cameras, wrong uploads, more uploads at once than the cap and a
# canary that lets bytes through each fail the benchmark (exit 1).
#
# Throughput is timed where the simulated cameras read the uploads: from the
# first accepted connection to the last byte of the last body (their log's
# "t_ms" and "recv_ms"). curl is told not to wait for "100 Continue", which would
# cost it a second per upload against these cameras. With --hash on every camera
# also hashes what it reads, which then bounds all sides alike; off (the
# default) checks sizes only. velmora-cli's CPU and memory are those of the
# whole command (search, uploads, reboots and proof), measured by GNU time.
#
# It runs only inside a private network namespace of its own, so nothing it
# sends can leave this machine; every address it uses lies in 127.0.0.0/8.
set -euo pipefail

bin=build/bin
cameras=
size_mib=
caps=
runs=3
canary_runs=10
hash=off
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --cameras) cameras=$2; shift 2 ;;
    --size-mib) size_mib=$2; shift 2 ;;
    --caps) caps=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --canary-runs) canary_runs=$2; shift 2 ;;
    --hash) hash=$2; shift 2 ;;
    *) echo "rollout_bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done
case "$runs" in '' | *[!0-9]* | 0) echo "rollout_bench.sh: --runs takes a number from 1" >&2; exit 2 ;; esac

if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" "${args[@]}"
fi
name=rollout_bench.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup curl time
# The journal of these updates stays with the run.
export XDG_STATE_HOME=$work/state

# One set-up a line: cameras, MiB, caps.
if [ -n "$cameras$size_mib$caps" ]; then
  setups=("${cameras:-256} ${size_mib:-8} ${caps:-8 32 all}")
else
  setups=("256 8 8 32 all" "8 64 all")
fi

# A file of $1 MiB and $2 cameras (their MAC, IP and HTTP port), with the
# config of the curl --parallel reference to them.
prepare() {
  size_mib=$1
  cameras=$2
  size=$((size_mib * 1024 * 1024))
  head -c "$size" /dev/urandom > "$work/fw.bin"
  sha=
  if [ "$hash" = on ]; then sha=$(sha256sum "$work/fw.bin" | cut -d' ' -f1); fi
  "$camsim" --count "$cameras" --print-cameras > "$work/cameras.jsonl"
  mapfile -t macs < <(field mac < "$work/cameras.jsonl")
  mapfile -t ips < <(field ip < "$work/cameras.jsonl")
  mapfile -t ports < <(field http_port < "$work/cameras.jsonl")
  local i
  for i in "${!ips[@]}"; do
    case "${ips[$i]}" in 127.*) ;; *) echo "$name: camera ${ips[$i]} outside 127.0.0.0/8" >&2; exit 2 ;; esac
    # "next" starts the options of the next upload.
    [ "$i" -eq 0 ] || echo next
    echo "url = \"http://${ips[$i]}:${ports[$i]}/appupdate.cgi\""
    echo "form = \"upfile=@$work/fw.bin\""
    echo "output = \"/dev/null\""
    echo "header = \"Expect:\""
  done > "$work/curl.config"
}

# velmora-cli update to every camera, found by a short search on lo, under GNU
# time ($work/cli.time); the results as CSV on stdout, the figures of --stats
# on stderr.
rollout() {
  local mac_options=()
  for mac in "${macs[@]}"; do mac_options+=(--mac "$mac"); done
  timed "$work/cli.time" "$cli" update --interface lo --requests 3 --interval-ms 150 --grace-ms 1000 \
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

# Waits until the cameras have logged an upload each since line $1: the last
# one logs it as it reads the last byte.
await_uploads() {
  for _ in $(seq 50); do
    [ "$(log_events "$1" upload | wc -l)" -ge "$cameras" ] && return 0
    sleep 0.1
  done
}

verdict() { if [ "$1" -eq 1 ]; then echo PASS; else echo FAIL; fi; }

failed=0
# One cap of the current set-up, --runs times.
bench_cap() {
  local cap=$1 n=$1
  [ "$cap" = all ] && n=$cameras
  local bytes=$((size * cameras)) limit_kb=$(( (size + 64 * 1024 * 1024) / 1024 ))
  local r_ratio=() r_xratio=() r_v=() r_p=() r_x=() r_vcpu=() r_pcpu=() r_total=() r_vrss=() r_prss=()
  echo "cap $cap:"
  if [ "$n" -gt 300 ]; then
    echo "  note: curl 7.x runs at most 300 transfers at once whatever --parallel-max says"
  fi
  for run in $(seq "$runs"); do
    fresh_cameras
    rollout --parallel "$n" || {
        echo "$name: the rollout failed at cap $cap:" >&2
        grep -v ' verified: ' "$work/cli.err" | tail >&2; grep -v ',verified,' "$work/cli.out" | head >&2; exit 1; }
    local v_n v_span v_bad v_open total_ms verified v_cpu v_rss
    read -r v_n _ v_span v_bad <<< "$(camera_side 0)"
    v_open=$(max_open 0)
    total_ms=$(awk '/^update_ms/ {print $2}' "$work/cli.err")
    verified=$(grep -c ',verified,' "$work/cli.out" || true)
    read -r v_cpu v_rss < "$work/cli.time"

    local lines p_status=0 p_n p_span p_bad p_open p_cpu p_rss
    lines=$(wc -l < "$work/log.jsonl")
    timed "$work/curl.time" curl --silent --show-error --no-progress-meter --parallel --parallel-immediate \
      --parallel-max "$n" --config "$work/curl.config" 2> "$work/curl.err" || p_status=$?
    await_uploads "$lines"
    read -r p_n _ p_span p_bad <<< "$(camera_side "$lines")"
    p_open=$(max_open "$lines")
    read -r p_cpu p_rss < "$work/curl.time"

    local x_n x_span x_bad x_open
    lines=$(wc -l < "$work/log.jsonl")
    for i in $(seq 0 $((cameras - 1))); do
      echo "http://${ips[$i]}:${ports[$i]}/appupdate.cgi"
    done | xargs -P "$n" -n 1 curl -s -o /dev/null -H "Expect:" -F "upfile=@$work/fw.bin"
    await_uploads "$lines"
    read -r x_n _ x_span x_bad <<< "$(camera_side "$lines")"
    x_open=$(max_open "$lines")
    stop_camsim || true

    local v p x
    v=$(mibps "$bytes" "$v_span"); p=$(mibps "$bytes" "$p_span"); x=$(mibps "$bytes" "$x_span")
    r_v+=("$v"); r_p+=("$p"); r_x+=("$x")
    r_ratio+=("$(ratio "$v" "$p")"); r_xratio+=("$(ratio "$v" "$x")")
    r_vcpu+=("$(per_gib "$v_cpu" "$bytes")"); r_pcpu+=("$(per_gib "$p_cpu" "$bytes")")
    r_total+=("$total_ms"); r_vrss+=("$v_rss"); r_prss+=("$p_rss")
    echo "  run $run: velmora $v MiB/s (${v_span} ms, at most $v_open open, CPU ${v_cpu} s, $((v_rss / 1024)) MiB," \
         "total ${total_ms} ms, $verified/$cameras verified); curl --parallel $p MiB/s (${p_span} ms, at most" \
         "$p_open open, CPU ${p_cpu} s, $((p_rss / 1024)) MiB); curl xargs $x MiB/s (${x_span} ms, at most $x_open open)"
    if [ "$v_n" -ne "$cameras" ] || [ "$v_bad" -ne 0 ] || [ "$verified" -ne "$cameras" ] || [ "$v_open" -gt "$n" ]; then
      echo "  FAILED: velmora uploads $v_n/$cameras (bad $v_bad, verified $verified, at most $v_open open)" >&2
      failed=1
    fi
    if [ "$p_status" -ne 0 ] || [ "$p_n" -ne "$cameras" ] || [ "$p_bad" -ne 0 ] ||
       [ "$x_n" -ne "$cameras" ] || [ "$x_bad" -ne 0 ]; then
      echo "  FAILED: curl --parallel uploads $p_n/$cameras (bad $p_bad, exit $p_status$(head -c 200 "$work/curl.err" | tr '\n' ' ')), curl xargs $x_n/$cameras (bad $x_bad)" >&2
      failed=1
    fi
    if [ "$v_rss" -ge "$limit_kb" ]; then
      echo "  FAILED: velmora-cli's peak memory $((v_rss / 1024)) MiB is above the file size + 64 MiB" >&2
      failed=1
    fi
  done

  local m_ratio m_xratio m_vcpu m_pcpu peak
  m_ratio=$(median "${r_ratio[@]}"); m_xratio=$(median "${r_xratio[@]}")
  m_vcpu=$(median "${r_vcpu[@]}"); m_pcpu=$(median "${r_pcpu[@]}")
  peak=$(printf '%s\n' "${r_vrss[@]}" | sort -n | tail -1)
  echo "  median of $runs: velmora $(median "${r_v[@]}") MiB/s, curl --parallel $(median "${r_p[@]}") MiB/s," \
       "curl xargs $(median "${r_x[@]}") MiB/s; rollout total $(median "${r_total[@]}") ms"
  echo "  CPU per GiB sent: velmora ${m_vcpu} s, curl --parallel ${m_pcpu} s;" \
       "peak memory velmora $((peak / 1024)) MiB, curl --parallel $(( $(printf '%s\n' "${r_prss[@]}" | sort -n | tail -1) / 1024 )) MiB"
  printf '  %-44s %s\n' "ratio vs curl xargs (median)" "$m_xratio"
  local fast lean
  fast=$(awk -v r="$m_ratio" 'BEGIN { print (r >= 1.0) }')
  lean=$(awk -v a="$m_vcpu" -v b="$m_pcpu" 'BEGIN { print (a <= b) }')
  printf '  %-44s %-8s %s\n' "target: ratio vs curl --parallel >= 1.00" "$m_ratio" "$(verdict "$fast")"
  printf '  %-44s %-8s %s\n' "target: CPU s/GiB <= curl --parallel's $m_pcpu" "$m_vcpu" "$(verdict "$lean")"
  [ "$fast" -eq 1 ] && [ "$lean" -eq 1 ] || failed=1
  printf '  %-44s %-8s %s\n' "target: peak memory < $((limit_kb / 1024)) MiB" "$((peak / 1024)) MiB" \
    "$(verdict "$((peak < limit_kb))")"
}

for setup in "${setups[@]}"; do
  read -r setup_cameras setup_mib setup_caps <<< "$setup"
  prepare "$setup_mib" "$setup_cameras"
  echo "== $cameras cameras, file ${size_mib} MiB, caps $setup_caps, $runs runs, camera hashing $hash"
  for cap in $setup_caps; do bench_cap "$cap"; done
done

# The canary comes back with its old version: nothing may reach the others.
read -r setup_cameras setup_mib _ <<< "${setups[0]}"
prepare "$setup_mib" "$setup_cameras"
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
echo "canary runs: $canary_runs ($cameras cameras), with bytes to the other cameras: $leaked"
[ "$leaked" -eq 0 ] || failed=1

[ "$failed" -eq 0 ] && echo "OK" || exit 1
