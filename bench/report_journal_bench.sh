#!/usr/bin/env bash
# velmora-cli report over a large journal: a journal of MIB MiB (2 GiB) (request and
# outcome lines of the real format for the simulated cameras, one pair every
# 20 s) written to the benchmark's scratch folder and deleted after, the
# report of COUNT simulated cameras --since the journal's last day. Prints
# min/median/max of the wall time and the peak resident memory (GNU time)
# over RUNS runs, and fails (exit 1) when a peak reaches 200 MiB. With
# --base-bin, the same on a journal of BASE_MIB MiB for that build and this
# one side by side (a build that holds the whole journal cannot be given the
# large one).
#
# usage: bench/report_journal_bench.sh [--bin DIR] [--mib N] [--count N] [--runs N]
#          [--base-bin DIR] [--base-mib N]
#
# It runs only inside a private network namespace of its own, so nothing it
# sends can leave this machine.
set -euo pipefail

bin=build/bin
mib=2048
count=1000
runs=3
base_bin=
base_mib=256
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --base-bin) base_bin=$2; shift 2 ;;
    --base-mib) base_mib=$2; shift 2 ;;
    *) echo "report_journal_bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

if [ -z "${VELMORA_E2E_NETNS:-}" ]; then
  exec env VELMORA_E2E_NETNS=1 "$(dirname "$0")/../scripts/in-private-network" \
       bash "$0" --bin "$bin" --mib "$mib" --count "$count" --runs "$runs" \
       ${base_bin:+--base-bin "$base_bin"} --base-mib "$base_mib"
fi
name=report_journal_bench.sh
# shellcheck source=bench/common.bash
source "$(dirname "$0")/common.bash"
bench_setup time
export XDG_RUNTIME_DIR=$work

"$camsim" --count "$count" --first-ip 127.0.10.1 --print-cameras | field mac > "$work/macs"

# Writes a journal of $1 bytes to $2; prints its last line's day.
make_journal() {
  awk -v bytes="$1" -v out="$2" -v macsFile="$work/macs" '
    # Days since 1970 as YYYY-MM-DD (the civil calendar).
    function day(days,   z, era, doe, yoe, doy, mp, d, m, y) {
      z = days + 719468; era = int(z / 146097); doe = z - era * 146097
      yoe = int((doe - int(doe / 1460) + int(doe / 36524) - int(doe / 146096)) / 365)
      y = yoe + era * 400; doy = doe - (365 * yoe + int(yoe / 4) - int(yoe / 100))
      mp = int((5 * doy + 2) / 153); d = doy - int((153 * mp + 2) / 5) + 1
      m = mp < 10 ? mp + 3 : mp - 9
      return sprintf("%04d-%02d-%02d", m <= 2 ? y + 1 : y, m, d)
    }
    function stamp(s) {
      return day(int(s / 86400)) sprintf("T%02d:%02d:%02d.000Z", int(s % 86400 / 3600),
                                         int(s % 3600 / 60), s % 60)
    }
    BEGIN {
      while ((getline mac < macsFile) > 0) { macs[n++] = mac }
      t = 1704067200  # 2024-01-01
      for (written = 0; written < bytes; t += 20) {
        mac = macs[k++ % n]
        ip = "127.0." (10 + int(k % 250)) "." (1 + k % 200)
        request = "{\"time\":\"" stamp(t) "\",\"program\":\"velmora-cli\",\"command\":\"ip_change\"," \
                  "\"mac\":\"" mac "\",\"before\":{\"dhcp\":\"off\",\"gateway\":\"127.0.10.1\"," \
                  "\"ip\":\"" ip "\",\"netmask\":\"255.255.255.128\"},\"asked\":{\"ip\":\"" ip "\"}}"
        outcome = "{\"time\":\"" stamp(t + 1) "\",\"program\":\"velmora-cli\"," \
                  "\"command\":\"ip_change\",\"mac\":\"" mac "\",\"result\":\"verified\"," \
                  "\"detail\":\"as asked\"}"
        print request > out
        print outcome > out
        written += length(request) + length(outcome) + 2
      }
      close(out)
      print day(int((t - 20) / 86400))
    }'
}

# Runs the report $runs times with build $1 over journal $2 (in its state
# folder) since day $3; one "seconds peak_kib" line per run.
measure() {
  local cli_bin=$1 state=$2 since=$3 run
  for (( run = 0; run < runs; run++ )); do
    rm -f "$work/report.pdf"
    XDG_STATE_HOME=$state /usr/bin/time -f "%e %M" -o "$work/time.out" \
      "$cli_bin/velmora-cli" report --interface lo -o "$work/report.pdf" --since "$since" \
      --format json > "$work/report.json" 2> "$work/report.err" ||
      { echo "$name: the report failed:" >&2; cat "$work/report.err" >&2; exit 1; }
    cat "$work/time.out"
  done
}

# "min/median/max" of column $1 of stdin, scaled by $2 (printf format $3).
spread() {
  awk -v c="$1" -v scale="$2" -v f="$3" '{ v[n++] = $c / scale }
    END { asort_n(v, n); printf f "/" f "/" f, v[0], v[int((n - 1) / 2)], v[n - 1] }
    function asort_n(a, m,   i, j, x) {
      for (i = 1; i < m; i++) { x = a[i]; for (j = i - 1; j >= 0 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    }'
}

report_line() {  # label, journal bytes, figures file
  printf '%-28s journal %6d MiB  time s %s  peak MiB %s\n' "$1" $(( $2 / 1048576 )) \
    "$(spread 1 1 %.2f < "$3")" "$(spread 2 1024 %.1f < "$3")"
}

start_camsim --count "$count" --first-ip 127.0.10.1
mkdir -m 700 -p "$work/big/velmora" "$work/small/velmora"
status=0

big=$(( mib * 1048576 ))
since=$(make_journal "$big" "$work/big/velmora/journal.jsonl")
actual=$(stat -c %s "$work/big/velmora/journal.jsonl")
measure "$bin" "$work/big" "$since" > "$work/big.fig"
echo "$name: $count cameras, --since $since, $(field journal_lines < "$work/report.json") lines attached"
report_line "this build" "$actual" "$work/big.fig"
awk '$2 >= 200 * 1024 { bad = 1 } END { exit bad }' "$work/big.fig" ||
  { echo "$name: a peak reached 200 MiB" >&2; status=1; }
rm -f "$work/big/velmora/journal.jsonl"

if [ -n "$base_bin" ]; then
  small=$(( base_mib * 1048576 ))
  since=$(make_journal "$small" "$work/small/velmora/journal.jsonl")
  actual=$(stat -c %s "$work/small/velmora/journal.jsonl")
  measure "$base_bin" "$work/small" "$since" > "$work/base.fig"
  measure "$bin" "$work/small" "$since" > "$work/new.fig"
  report_line "base build" "$actual" "$work/base.fig"
  report_line "this build" "$actual" "$work/new.fig"
fi
exit "$status"
