#!/usr/bin/env bash
# The duplicate-address probe before an IP change, for many addresses at once:
# on the test network of scripts/test-network, switch A answers ARP for
# 198.18.16.0/20 (an AnyIP route), so of the addresses probed out of card-a
# half are in use and half free. It reports how long the whole probe takes
# (it must end within 1.5 s) and checks every verdict, beside two baselines an
# installer could run from a shell: one `arping -D` per address all at once
# (xargs -P 0), and one arp-scan process with the same probe from 0.0.0.0.
# Starting a process takes about a millisecond here: the addresses arping
# cannot start for in time go to the kernel's neighbour table.
#
# usage: bench/address_probe_bench.sh [--bin DIR] [--counts "1 100 500 1000 3000"] [--runs R]
# Root only (the test network's namespaces); nothing it sends leaves them.
set -euo pipefail

bin=build/bin
counts="1 100 500 1000 3000"
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --counts) counts=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "address_probe_bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "address_probe_bench.sh: needs root (network namespaces)" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
timer=$(cd "$bin" && pwd)/address_probe_timer
[ -x "$timer" ] || { echo "address_probe_bench.sh: $timer not built" >&2; exit 2; }
for tool in arping arp-scan xargs; do
  command -v "$tool" >/dev/null ||
    { echo "address_probe_bench.sh: $tool is missing (scripts/install-deps)" >&2; exit 2; }
done

prefix=vp$$
work=$(mktemp -d)
cleanup() {
  "$here/../scripts/test-network" down "$prefix" || true
  rm -rf "$work"
}
trap cleanup EXIT
"$here/../scripts/test-network" up "$prefix" >/dev/null
ip netns exec "$prefix-a" ip route add local 198.18.16.0/20 dev lo
pc() { ip netns exec "$prefix-pc" "$@"; }

# N addresses on card-a's link: the even ones in use (198.18.16.0/20), the
# odd ones free (198.18.4.0/22 .. 198.18.12.0/22 hold no device).
addresses() {
  python3 -c '
import sys
n = int(sys.argv[1])
for i in range(n):
    base = (16 << 8) if i % 2 == 0 else (4 << 8)
    k = base + 1 + i // 2
    print(f"198.18.{k >> 8}.{k & 255}")' "$1"
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms_of() { local t0 t1; t0=$(date +%s%N); "$@" > /dev/null 2>&1 || true; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }

failed=0
echo "duplicate-address probe out of card-a, half the addresses in use; medians of $runs runs"
printf '%-9s %-28s %-16s %-16s\n' addresses "velmora (in use/free/unknown)" "xargs arping" "arp-scan"
for n in $counts; do
  addresses "$n" > "$work/addresses"
  ours=() theirs=() scan=()
  verdict=
  for run in $(seq 1 "$runs"); do
    # As on a PC that has not yet talked to these addresses: the neighbour
    # table would otherwise hold last run's entries, which the fallback may
    # not count (they are older than the probe).
    pc ip neigh flush dev card-a
    pc "$timer" < "$work/addresses" > "$work/out"
    ours+=("$(awk '/^addresses/ {print $4}' "$work/out")")
    in_use=$(awk '/^addresses/ {print $6}' "$work/out")
    free=$(awk '/^addresses/ {print $8}' "$work/out")
    unknown=$(( n - in_use - free ))
    verdict="$in_use/$free/$unknown"
    # Every address the probe decided is decided rightly: in use within
    # 198.18.16.0/20, free outside it.
    wrong=$(awk '/^finding/ && (($3 == "in_use") != ($2 ~ /^198\.18\.(1[6-9]|2[0-9]|3[01])\./)) && $3 != "cannot_tell"' "$work/out" | wc -l)
    if [ "$wrong" -ne 0 ] || [ "${ours[-1]}" -gt 1500 ]; then
      failed=1
      grep -v "^finding" "$work/out" >&2
    fi
    theirs+=("$(ms_of pc xargs -P 0 -n 1 arping -D -q -c 2 -w 1 -I card-a < "$work/addresses")")
    scan+=("$(ms_of pc arp-scan -q -x -I card-a --arpspa=0.0.0.0 --file="$work/addresses")")
  done
  printf '%-9s %-28s %-16s %-16s\n' "$n" "$(median "${ours[@]}") ms ($verdict)" \
    "$(median "${theirs[@]}") ms" "$(median "${scan[@]}") ms"
done
if [ "$failed" -ne 0 ]; then
  echo "FAILED: a probe took longer than 1.5 s or judged an address wrongly" >&2
  exit 1
fi
echo "OK: every probe ended within 1.5 s and no address was judged wrongly"
