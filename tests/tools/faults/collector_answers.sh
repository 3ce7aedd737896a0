#!/bin/sh
# The game against a collector that answers badly (ANSWER, a tarn-devserver script: garbage, a
# body far past the cap, 1 MB of '[', a reset connection, a stall past the timeout). The game must
# play at its usual pace and within its usual memory, send again only after a growing back-off,
# and keep every event until a collector acknowledges it: the next run, against a well collector,
# delivers them, each once.
#   collector_answers.sh GAME DEVSERVER DIR ANSWER
set -u
game=$1 devserver=$2 dir=$3 answer=$4
rm -rf "$dir"
mkdir -p "$dir"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null' EXIT
. "$(dirname "$0")/../devserver.sh"
fail() { echo "FAIL ($answer): $*"; game_output "$dir"/out*.txt; exit 1; }
serve() {  # serve NAME [--collect SCRIPT]: every server address of the game on a tarn-devserver
  log=$dir/server-$1.log; shift
  [ -n "$server" ] && { kill "$server"; wait "$server" 2>/dev/null; }
  devserver_start "$devserver" "$log" --seconds 120 "$@"
  server=$devserver_pid
  export TARN_TIME_SERVER_URL="$url/helper/get_time_utc" TARN_GEOLOCATION_URL="$url/json/"
  export TARN_COUNTRY_URL="$url/helper/get_country" TARN_TRACKING_FORM_URL="$url/sendAnalyticEvent.php"
  export TARN_ANALYTICS_COLLECTOR_URL="$url/collect"
}
# A stall outlasts the timeout, which is short here so that a few come to pass within the run.
export TARN_HTTP_TIMEOUT_SECONDS=0.5
run() {  # run NAME SCRIPT-LINES...: the game on a fresh data folder kept across runs
  name=$1; shift
  printf '%s\n' "$@" > "$dir/$name.txt"
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f 'peak %M KB' -o "$dir/rss-$name.txt" "$game" --headless --size 90x160 --data-dir "$dir/data" \
      --script "$dir/$name.txt" > "$dir/out-$name.txt" 2>&1
  else
    "$game" --headless --size 90x160 --data-dir "$dir/data" --script "$dir/$name.txt" > "$dir/out-$name.txt" 2>&1
  fi
}

# A level won and five minutes of play against the bad collector.
serve bad --collect "$answer"
start=$(date +%s)
run bad "expect-screen playing" "tap-bar 1" "expect-screen win" "wait 300" || fail "the game did not run its script to the end"
took=$(( $(date +%s) - start ))
kill "$server"; wait "$server" 2>/dev/null; server=""
# Five minutes of game time pass in about a second headless; a parse on the main thread made it
# half a minute.
[ "$took" -le 15 ] || fail "five minutes of play took ${took} s of real time"
posts=$(grep -c 'collect POST /collect' "$dir/server-bad.log")
# The back-off (1 s doubling to 60 s of game time) allows 10 tries in 300 s, and a stalled try
# holds the next one for the timeout; the fault was a hundred a second.
[ "$posts" -ge 1 ] || fail "the game never reached the collector"
[ "$posts" -le $((12 + 2 * took)) ] || fail "$posts POSTs in five minutes of play"
grep -q 'Analytics collector did not acknowledge' "$dir/out-bad.txt" || fail "the failure was not logged"
peak=""
if [ -f "$dir/rss-bad.txt" ]; then
  peak=$(sed -n 's/^peak \([0-9]*\) KB$/\1/p' "$dir/rss-bad.txt")
  [ "${peak:-0}" -le 600000 ] || fail "the game took ${peak} KB"
  peak=", peak ${peak} KB"
fi

# A well collector: the events of the bad run arrive, each once.
serve good
run good "expect-screen playing" "wait 3" || fail "the run against a well collector failed"
kill "$server"; wait "$server" 2>/dev/null; server=""
grep -q '"name":"game_over"' "$dir/server-good.log" || fail "the win of the bad run never reached the collector"
grep -q ' 0 repeats dropped' "$dir/server-good.log" || fail "events were sent twice: $(tail -1 "$dir/server-good.log")"
echo "collector $answer: $posts POSTs in five minutes of play, ${took} s real time$peak; its events delivered once later"
