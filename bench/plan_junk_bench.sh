#!/usr/bin/env bash
# Junk plan benchmark: velmora-cli plan check --format json is handed plans of
# about 64 MiB that are no plan at all, or barely one, and must stay below
# 100 MiB of peak memory (GNU time, the whole command with its search) and end
# with the expected exit status. The kinds:
#   random        random bytes (refused at the first byte that is not UTF-8)
#   lines         lines of garbage words, no header (refused on line 1)
#   stored        a valid header, then 99,999 rows of nine junk fields each,
#                 just under 64 MiB: every row is kept, the reader's worst case
#   many_rows     a valid header, then short junk rows past the 100,000 allowed
#   piped_stored  "stored" through a pipe (a process substitution)
#   piped_over    "stored" and 1 MiB more through a pipe: refused past 64 MiB
# For each it shows the peak, the time, the exit status and the bytes written
# to stdout and stderr. A peak at or above the limit, or another exit status,
# fails the benchmark (exit 1).
#
# usage: bench/plan_junk_bench.sh [--bin DIR] [--kinds "random lines ..."]
#
# It runs only inside a private network namespace of its own, so nothing it
# sends can leave this machine.
set -euo pipefail

bin=build/bin
kinds="random lines stored many_rows piped_stored piped_over"
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --kinds) kinds=$2; shift 2 ;;
    *) echo "plan_junk_bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --kinds "$kinds"
fi
name=plan_junk_bench.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup time base64 awk
export XDG_STATE_HOME=$work/state

limit_kb=$((100 * 1024))
mib=$((1 << 20))
header=mac,label,ip,netmask,gateway,dns1,dns2,dhcp,auto_ip

# Every input is bounded where it starts (head -c of /dev/urandom), so that no
# step of a pipeline is cut off by a closed pipe.
make_stored() {
  echo "$header"
  head -c 49300000 /dev/urandom | base64 -w 657 |
    awk 'length($0) == 657 && n < 99999 {
           n++; row = substr($0, 1, 73)
           for (i = 1; i < 9; i++) row = row "," substr($0, i * 73 + 1, 73)
           print row
         }'
}

make_plan() {
  case "$1" in
    random) head -c $((64 * mib)) /dev/urandom ;;
    lines) head -c $((47 * mib)) /dev/urandom | base64 -w 76 | tr '+/' ', ' ;;
    stored | piped_stored | piped_over) make_stored ;;
    many_rows)
      echo "$header"
      head -c $((42 * mib)) /dev/urandom | base64 -w 63 |
        awk '{ row = substr($0, 1, 7); for (i = 1; i < 9; i++) row = row "," substr($0, i * 7 + 1, 7); print row }'
      ;;
  esac
}

expected_status() {
  case "$1" in
    stored | piped_stored) echo 1 ;;  # read whole, then every row is an error
    *) echo 2 ;;                      # refused as it is read
  esac
}

failed=0
echo "plan check --format json of 64 MiB junk plans; peak memory limit $((limit_kb / 1024)) MiB"
for kind in $kinds; do
  make_plan "$kind" > "$work/plan.csv"
  bytes=$(wc -c < "$work/plan.csv")
  check=("$cli" plan check --interface lo --format json)
  status=0
  case "$kind" in
    piped_stored)
      timed "$work/cli.time" "${check[@]}" <(cat "$work/plan.csv") \
        > "$work/out" 2> "$work/err" || status=$?
      ;;
    piped_over)
      bytes=$((bytes + mib))
      timed "$work/cli.time" "${check[@]}" \
        <(cat "$work/plan.csv" 2>/dev/null; head -c "$mib" /dev/zero | tr '\0' '\n' 2>/dev/null) \
        > "$work/out" 2> "$work/err" || status=$?
      ;;
    *)
      timed "$work/cli.time" "${check[@]}" "$work/plan.csv" > "$work/out" 2> "$work/err" || status=$?
      ;;
  esac
  read -r cpu rss < "$work/cli.time"
  why=
  if [ "$rss" -ge "$limit_kb" ]; then why="peak memory at or above $((limit_kb / 1024)) MiB"; fi
  if [ "$status" -ne "$(expected_status "$kind")" ]; then
    why="${why:+$why; }exit $status, not $(expected_status "$kind") (stderr: $(head -c 200 "$work/err" | tr '\n' ' '))"
  fi
  printf '  %-13s %9d bytes: peak %4d MiB, CPU %5s s, exit %d, stdout %d bytes, stderr %d bytes  %s\n' \
    "$kind" "$bytes" $((rss / 1024)) "$cpu" "$status" "$(wc -c < "$work/out")" "$(wc -c < "$work/err")" \
    "$([ -z "$why" ] && echo PASS || echo FAIL)"
  if [ -n "$why" ]; then
    echo "    FAILED: $why" >&2
    failed=1
  fi
done
exit "$failed"
