#!/usr/bin/env bash
# ONVIF discovery side by side: COUNT simulated ONVIF-only cameras with a
# login, discovered and described by velmora-cli search and by a script on
# npm's onvif (bench/onvif_describe_baseline.js: one probe, each match
# described as it comes, 64 at once), each against fresh cameras of the same
# options, in turn. Each side is timed from its first probe to its last
# described camera and checked to list every camera's MAC. Then the peak
# resident memory of velmora-cli search over COUNT Velmora cameras and over
# COUNT ONVIF cameras, less a search that finds none, per camera; and the
# directory's own bytes per camera (directory_memory_bench).
#
# usage: bench/onvif_discovery_bench.sh [--bin DIR] [--count N] [--runs R] [--concurrency C]
#
# It runs only inside a private network namespace of its own, nested once
# more so that the script's probe from an unbound socket leaves from
# 127.0.0.1 (see tests/onvif-clients/in-own-network): nothing it sends can
# leave this machine.
set -euo pipefail

bin=build/bin
count=1000
runs=5
concurrency=64
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --concurrency) concurrency=$2; shift 2 ;;
    *) echo "onvif_discovery_bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$here/../scripts/in-private-network" \
       "$here/../tests/onvif-clients/in-own-network" \
       bash "$0" --bin "$bin" --count "$count" --runs "$runs" --concurrency "$concurrency"
fi
name=onvif_discovery_bench.sh
# shellcheck source=bench/common.bash
source "$here/common.bash"
bench_setup time node
[ -f "$here/../tests/onvif-clients/node_modules/onvif/package.json" ] ||
  { echo "$name: npm's onvif is missing (scripts/install-deps)" >&2; exit 2; }

printf 'bench-Onvif-9\n' > "$work/password"
chmod 600 "$work/password"
onvif_cameras=(--count "$count" --onvif all --onvif-only "$(seq -s, 0 $(( count - 1 )))"
               --onvif-user admin:bench-Onvif-9)
"$camsim" "${onvif_cameras[@]}" --print-cameras | field mac | sort -u > "$work/expected"
[ "$(wc -l < "$work/expected")" -eq "$count" ] || { echo "$name: camsim made too few MACs" >&2; exit 1; }

search=("$cli" search --interface lo --no-keyring --username admin --password-file "$work/password"
        --onvif-port 3702 --until-quiet 500 --requests 1 --format json --stats)
# Cameras listed, out of the expected ones, in the rows of file $1.
listed() { field mac < "$1" | sort -u | comm -12 - "$work/expected" | wc -l; }
stat_of() { awk -v key="$1" '$1 == key { print $2 }' "$2"; }

echo "$count ONVIF-only cameras with a login; velmora-cli search against npm's onvif ($concurrency at once)"
failed=0
velmora_ms=() script_ms=()
for run in $(seq 1 "$runs"); do
  start_camsim "${onvif_cameras[@]}"
  "${search[@]}" > "$work/rows.json" 2> "$work/stats"
  stop_camsim || true
  v_ms=$(stat_of onvif_first_probe_to_last_described_ms "$work/stats")
  v_listed=$(listed "$work/rows.json")

  start_camsim "${onvif_cameras[@]}"
  node "$here/onvif_describe_baseline.js" 3000 "$concurrency" admin "$work/password" \
    > "$work/script.jsonl" 2> "$work/script.err"
  stop_camsim || true
  s_ms=$(stat_of probe_to_last_described_ms "$work/script.err")
  s_listed=$(listed "$work/script.jsonl")

  echo "run $run: velmora ${v_ms} ms, $v_listed listed; script ${s_ms} ms, $s_listed listed;" \
       "ratio $(ratio "$s_ms" "$v_ms")"
  [ "$v_listed" -eq "$count" ] && [ "$s_listed" -eq "$count" ] || failed=1
  velmora_ms+=("$v_ms") script_ms+=("$s_ms")
done
spread() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { printf "min %d, max %d", v[1], v[NR] }'; }
v_median=$(median "${velmora_ms[@]}") s_median=$(median "${script_ms[@]}")
echo "velmora first probe to last described: median $v_median ms ($(spread "${velmora_ms[@]}"))"
echo "script  first probe to last described: median $s_median ms ($(spread "${script_ms[@]}"))"
echo "script / velmora, medians: $(ratio "$s_median" "$v_median") (target at least 2)"

# Peak resident memory of one search over the cameras camsim is given, in KiB.
peak_kib() {
  if [ $# -gt 0 ]; then start_camsim "$@"; fi
  timed "$work/cpu" "${search[@]}" > "$work/rows.json" 2> /dev/null || true
  stop_camsim || true
  cut -d' ' -f2 "$work/cpu"
}
none=$(peak_kib)
record=$(peak_kib --count "$count")
record_listed=$(field mac < "$work/rows.json" | sort -u | wc -l)
onvif=$(peak_kib "${onvif_cameras[@]}")
onvif_listed=$(listed "$work/rows.json")
per_camera() { awk -v a="$1" -v b="$none" -v n="$count" 'BEGIN { printf "%.2f", (a - b) / n }'; }
echo "velmora-cli peak RSS: none $none KiB; $count Velmora cameras $record KiB ($record_listed listed)," \
     "$(per_camera "$record") KiB each; $count ONVIF cameras $onvif KiB ($onvif_listed listed)," \
     "$(per_camera "$onvif") KiB each"
echo "directory bytes per camera:"
"$bin/directory_memory_bench" "$count" 10000 | sed 's/^/  /'

if [ "$failed" -ne 0 ]; then
  echo "FAILED: a side did not list every camera" >&2
  exit 1
fi
echo "OK: both sides listed every camera in every run"
