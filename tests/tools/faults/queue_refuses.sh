#!/bin/sh
# The game with analytics queue files that refuse every write while it plays: held in a write
# transaction by another process (locked), or marked immutable. The game must play its script at
# its usual pace, log the outage once per queue and never take the refusal for damage; the events
# of the outage are written once the file takes writes again, and a later run delivers them. Exit
# 77 when the machine refuses the fault (no python3 to hold the lock, chattr +i refused).
#   queue_refuses.sh GAME DEVSERVER DIR locked|immutable
set -u
game=$1 devserver=$2 dir=$3 mode=$4
data=$dir/data
rm -rf "$dir"
mkdir -p "$dir"
queues="$data/analytics-social.sqlite $data/analytics-platform.sqlite"
holder=""
release() {
  case $mode in
    locked) touch "$dir/release"; [ -n "$holder" ] && wait "$holder" 2>/dev/null; holder="" ;;
    immutable) for q in $queues; do chattr -i "$q" 2>/dev/null; done ;;
  esac
}
server=""
serve() {  # serve SCRIPT: a collector answering so, its address in TARN_ANALYTICS_COLLECTOR_URL
  [ -n "$server" ] && { kill "$server"; wait "$server" 2>/dev/null; }
  devserver_start "$devserver" "$dir/server-$1.log" --seconds 120 --collect "$1"
  server=$devserver_pid
  export TARN_ANALYTICS_COLLECTOR_URL=$url/collect
}
trap 'release; [ -n "$server" ] && kill "$server" 2>/dev/null' EXIT
. "$(dirname "$0")/../devserver.sh"
fail() { echo "FAIL ($mode): $*"; game_output "$dir"/out*.txt; exit 1; }
run() {  # run NAME SCRIPT-LINES...: the game on the data folder, its output in out-NAME.txt
  name=$1; shift
  printf '%s\n' "$@" > "$dir/$name.txt"
  stdbuf -oL "$game" --headless --size 90x160 --data-dir "$data" --script "$dir/$name.txt" > "$dir/out-$name.txt" 2>&1
}

# A first run makes the queues; until the last run the collector acknowledges nothing, so the
# events wait in the queue file.
serve 500
run first "expect-screen playing" "wait 1" || fail "the first run failed"
for q in $queues; do [ -f "$q" ] || fail "no queue file $q"; done

case $mode in
  locked)
    command -v python3 >/dev/null 2>&1 || { echo "skipped: python3 is not installed to hold the lock"; exit 77; }
    # The holder keeps both files in a write transaction until told to let go (two minutes at most).
    python3 - "$dir" $queues <<'PY' &
import os, sqlite3, sys, time
held = []
for f in sys.argv[2:]:
    c = sqlite3.connect(f, isolation_level=None)
    c.execute("BEGIN EXCLUSIVE")
    held.append(c)
open(os.path.join(sys.argv[1], "held"), "w").close()
end = time.time() + 120
while not os.path.exists(os.path.join(sys.argv[1], "release")) and time.time() < end:
    time.sleep(0.05)
PY
    holder=$!
    for i in $(seq 600); do [ -e "$dir/held" ] && break; sleep 0.05; done
    [ -e "$dir/held" ] || fail "the lock holder did not start"
    ;;
  immutable)
    for q in $queues; do
      if ! chattr +i "$q" 2>"$dir/chattr.txt"; then
        echo "skipped: the machine refuses chattr +i ($(cat "$dir/chattr.txt"))"
        exit 77
      fi
    done
    ;;
esac

# While the files refuse: a level played and won at the usual pace (the outage used to spin the
# game for as long as it lasted); then the files take writes again while the game waits.
start=$(date +%s)
run refused "expect-screen playing" "tap-bar 1" "expect-screen win" "wait 600" &
pid=$!
for i in $(seq 1500); do
  grep -q 'script: line 4' "$dir/out-refused.txt" 2>/dev/null && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.02
done
grep -q 'script: line 4' "$dir/out-refused.txt" || fail "the game did not reach the end of its script while the queues refused writes"
took=$(( $(date +%s) - start ))
release
wait $pid || fail "the game did not run its script to the end"
[ "$took" -le 20 ] || fail "the game took ${took} s to play a level while the queues refused writes"
for q in analytics-social analytics-platform; do
  n=$(grep -c "Analytics queue: cannot write .*$q" "$dir/out-refused.txt")
  [ "$n" -eq 1 ] || fail "$q: the outage was logged $n times, not once"
done
lines=$(wc -l < "$dir/out-refused.txt")
[ "$lines" -le 400 ] || fail "$lines lines of output"
grep -q 'is damaged; moved it to' "$dir/out-refused.txt" && fail "a refused write was taken for a damaged file"

# The next run finds the queues as written, nothing moved aside, and delivers the win of the
# outage to a collector that acknowledges.
serve value
run after "expect-screen playing" "wait 3" || fail "the run after the outage failed"
grep -q 'Analytics queue' "$dir/out-after.txt" && fail "the queues were not well after the outage"
grep -q '"name":"game_over"' "$dir/server-value.log" || fail "the win played during the outage never reached the collector"
[ -z "$(ls "$data" | grep -v '^\(prefs\|analytics-social\|analytics-platform\)\.sqlite\(-journal\|-wal\|-shm\)\?$\|^tarn\.lock$\|\.json$')" ] \
  || fail "left in the data folder: $(ls "$data")"
echo "queue $mode: the level played in ${took} s, the outage logged once per queue, the queues written again after it"
