#!/bin/sh
# The game with damaged analytics queues: one file that is not a database, one whose rows hold
# NULL and broken parameters (such rows used to crash the game at every start). The game plays,
# the damaged file is kept beside a fresh queue, the bad rows are dropped with one line, and the
# good row left in the queue still reaches the collector. Exit 77 without python3 to write the rows.
#   queue_damaged.sh GAME DEVSERVER DIR
set -u
game=$1 devserver=$2 dir=$3
data=$dir/data
rm -rf "$dir"
mkdir -p "$data"
command -v python3 >/dev/null 2>&1 || { echo "skipped: python3 is not installed to write the damaged rows"; exit 77; }
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null' EXIT
. "$(dirname "$0")/../devserver.sh"
fail() { echo "FAIL: $*"; game_output "$dir/out.txt"; exit 1; }

echo "these are not the rows you are looking for" > "$data/analytics-social.sqlite"
python3 - "$data/analytics-platform.sqlite" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
for t in ("pending", "outbox"):
    c.execute(f"CREATE TABLE {t}(seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT, name TEXT, value REAL, params TEXT)")
rows = [(None, "a", 1, "{}"), ("u1", None, 1, "{}"), ("u2", "b", 1, None), ("u3", "c", "x", "[oops"),
        ("kept-from-before", "kept_event", 1, '{"id":"kept-from-before","name":"kept_event","params":{"level":1}}')]
c.executemany("INSERT INTO outbox(uid, name, value, params) VALUES(?, ?, ?, ?)", rows)
c.commit()
PY

devserver_start "$devserver" "$dir/server.log" --seconds 120
server=$devserver_pid
printf '%s\n' "expect-screen playing" "tap-bar 1" "expect-screen win" "wait 5" > "$dir/script.txt"
TARN_ANALYTICS_COLLECTOR_URL=$url/collect "$game" --headless --size 90x160 --data-dir "$data" --script "$dir/script.txt" \
  > "$dir/out.txt" 2>&1 || fail "the game did not play with damaged queues (exit $?)"
kill "$server"; wait "$server" 2>/dev/null; server=""
grep -q 'analytics-social.sqlite is damaged; moved it to' "$dir/out.txt" || fail "the damaged file was not moved aside"
[ "$(cat "$data"/analytics-social.sqlite.* 2>/dev/null)" = "these are not the rows you are looking for" ] \
  || fail "the damaged file was not kept as it was: $(ls "$data")"
[ "$(grep -c "row(s) that are not events" "$dir/out.txt")" -eq 1 ] || fail "the bad rows were not reported once"
grep -q 'kept-from-before' "$dir/server.log" || fail "the good row left in the queue never reached the collector"
grep -q '"name":"game_over"' "$dir/server.log" || fail "the events of this run never reached the collector"
echo "damaged queues: moved aside and kept, bad rows dropped, the queue kept working"
