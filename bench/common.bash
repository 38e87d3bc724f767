# What the end-to-end benchmark scripts share, sourced by each once it runs
# inside its private network namespace. The script sets `name` (for messages)
# and `bin` (the build's bin folder) first.

# Refuses to go on unless loopback is the only link; finds the two programs
# and the tools named ("curl", "time" for GNU time, "prlimit"); makes a scratch
# folder that goes away on exit together with any simulated cameras still
# running.
bench_setup() {
  if [ "$(ip -o link show | wc -l)" -ne 1 ]; then
    echo "$name: the namespace has more than lo; stopping" >&2
    exit 2
  fi
  camsim=$bin/velmora-camsim
  cli=$bin/velmora-cli
  for program in "$camsim" "$cli"; do
    [ -x "$program" ] || { echo "$name: $program not built" >&2; exit 2; }
  done
  local tool
  for tool in "$@"; do
    case "$tool" in
      time) [ -x /usr/bin/time ] || { echo "$name: /usr/bin/time is missing (scripts/install-deps)" >&2; exit 2; } ;;
      *) command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/install-deps)" >&2; exit 2; } ;;
    esac
  done
  work=$(mktemp -d)
  camsim_pid=
  trap bench_cleanup EXIT
}

# Starts velmora-camsim with the given options and waits for its "ready".
start_camsim() {
  rm -f "$work/ready"
  mkfifo "$work/ready"
  "$camsim" "$@" > "$work/ready" &
  camsim_pid=$!
  exec 3< "$work/ready"
  local line
  read -r line <&3 || true
  [ "$line" = ready ] || { echo "$name: camsim did not start" >&2; exit 1; }
}

# Stops the cameras; what camsim printed after "ready" (its figures) goes to
# $work/camsim.out. Returns camsim's exit status.
stop_camsim() {
  [ -n "$camsim_pid" ] || return 0
  local status=0
  kill -TERM "$camsim_pid" 2>/dev/null || true
  cat <&3 > "$work/camsim.out" || true
  wait "$camsim_pid" 2>/dev/null || status=$?
  exec 3<&-
  camsim_pid=
  rm -f "$work/ready"
  return "$status"
}

bench_cleanup() {
  stop_camsim || true
  rm -rf "$work"
}

# The JSON lines of camsim and the CLI are read with grep and awk; a key's
# value may follow its colon with or without a space.

# The values of one key, one per line, from JSON lines on stdin.
field() { grep -o "\"$1\": *\"\\?[^,}\"]*" | sed 's/^"[^"]*": *"\?//'; }

# camsim's log lines of one event, from line $1 + 1 of $work/log.jsonl on.
log_events() {
  tail -n +"$(( $1 + 1 ))" "$work/log.jsonl" | grep "\"event\": *\"$2\""
}

# From the upload lines logged since line $1: "<count> <mean recv_ms> <span ms>
# <bad>", where span runs from the first accept to the last byte and bad counts
# uploads whose size or SHA-256 (when $sha is set) differ from the file of
# $size bytes.
camera_side() {
  log_events "$1" upload |
    awk -v size="$size" -v sha="$sha" '
      function number(key) {
        if (!match($0, "\"" key "\": *[0-9]+")) return 0
        value = substr($0, RSTART, RLENGTH); sub(/.*: */, "", value); return value + 0 }
      { t = number("t_ms"); r = number("recv_ms"); s = number("size")
        if (s != size || (sha != "" && index($0, sha) == 0)) bad++
        n++; sum += r; if (n == 1 || t - r < first) first = t - r; if (t > last) last = t }
      END { printf "%d %.1f %d %d\n", n, (n ? sum / n : 0), last - first, bad + 0 }'
}

mibps() { awk -v bytes="$1" -v ms="$2" 'BEGIN { printf "%.1f", (ms > 0 ? bytes / 1048576 / (ms / 1000) : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# The median of the numbers given as arguments.
median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2];
                              else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs a command under GNU time; its CPU seconds (user + system) and peak
# resident memory in KiB go to file $1 as "<cpu> <max_rss_kb>". Returns the
# command's exit status.
timed() {
  local out=$1 status=0
  shift
  /usr/bin/time -f '%U %S %M' -o "$out.raw" "$@" || status=$?
  awk 'END { printf "%.2f %d\n", $1 + $2, $3 }' "$out.raw" > "$out"
  return "$status"
}

# CPU seconds $1 per GiB of $2 bytes.
per_gib() { awk -v s="$1" -v bytes="$2" 'BEGIN { printf "%.2f", (bytes > 0 ? s / (bytes / 1073741824) : 0) }'; }
