#!/bin/sh
# The game on a full disk, on a small tmpfs of its own (in a mount namespace, so nothing is left
# mounted): progress that cannot be saved is shown to the player, the game plays on and keeps
# trying, and saves once there is room; the analytics queues say so once and never hold it up, and
# what the collector acknowledged is not sent again; a screenshot onto the full disk fails; the editor's sheet import fails and leaves the configuration
# as it was. Exit 77 when the machine refuses the mount.
#   full_disk_game.sh GAME DIR [DEVSERVER CONFIG]
set -u
game=$1 dir=$2 server=${3:-} config=${4:-}
mnt=$dir/mnt
if ! mount -t tmpfs -o size=512k tmpfs "$mnt" 2>/dev/null; then
  echo "skipped: the machine refuses a tmpfs mount"
  exit 77
fi
. "$(dirname "$0")/../devserver.sh"
fail() { echo "FAIL: $*"; game_output "$dir"/out*.txt; exit 1; }
run() {  # run NAME SCRIPT-LINES...: the game on the tmpfs data folder, stdout line by line
  name=$1; shift
  printf '%s\n' "$@" > "$dir/$name.txt"
  stdbuf -oL "$game" --headless --size 90x160 --data-dir "$mnt/data" --script "$dir/$name.txt" > "$dir/out-$name.txt" 2>&1
}
notice="Progress can't be saved — storage is full"
# A collector that acknowledges, on tarn-devserver (which also serves the sheet): the events it
# acknowledges while the queue cannot be written must not come again.
spid=""
if [ -n "$server" ]; then
  trap '[ -n "$spid" ] && kill $spid 2>/dev/null' EXIT
  devserver_start "$server" "$dir/server.log" --seconds 200
  spid=$devserver_pid
  export TARN_ANALYTICS_COLLECTOR_URL=$url/collect
fi
posts() { n=$(grep -c 'collect POST /collect' "$dir/server.log" 2>/dev/null); echo "${n:-0}"; }

# A player at level 2, with room to spare.
run first "expect-screen playing" "tap-bar 1" "expect-screen win" "wait 1" || fail "the first run failed"
dd if=/dev/zero of="$mnt/fill" bs=4k 2>/dev/null
[ "$(df -k "$mnt" | awk 'NR==2 {print $4}')" = 0 ] || fail "the disk did not fill"

# On the full disk: told at once, plays level 2 to a win, told again after it; then room comes back
# (while the game waits) and the game saves by itself.
before=$(posts)
run full "expect-text txtSaveNotice $notice" "expect-text txtLevel Level 2" "tap-bar 1" "tap-bar 2" \
  "expect-screen win" "expect-text txtSaveNotice $notice" "wait 600" &
pid=$!
for i in $(seq 1500); do grep -q 'script: line 7' "$dir/out-full.txt" 2>/dev/null && break; sleep 0.02; done
rm -f "$mnt/fill"
wait $pid || fail "the game on a full disk did not run to the end of its script"
grep -q "Shown to the player: $notice" "$dir/out-full.txt" || fail "no notice"
grep -q 'prefs.sqlite is written again' "$dir/out-full.txt" || fail "the game did not save once there was room"
for q in analytics-social analytics-platform; do
  n=$(grep -c "Analytics queue: cannot write .*$q" "$dir/out-full.txt")
  [ "$n" -le 1 ] || fail "$q: the outage was logged $n times"
done
# A batch acknowledged while its removal cannot be written used to go again at once, a hundred
# times a second.
sent=$(( $(posts) - before ))
[ "$sent" -le 20 ] || fail "$sent POSTs to the collector during ten minutes of play on a full disk"
again=$(grep 'collect POST /collect' "$dir/server.log" 2>/dev/null | tail -n +$((before + 1)) | grep -o '"id":"[0-9a-f]*"' | sort | uniq -d)
[ -z "$again" ] || fail "events acknowledged on the full disk were sent again: $again"
run after "expect-text txtLevel Level 3" || fail "the win on the full disk was not saved once there was room"

# A screenshot onto a full disk fails and says so; the data folder is as it was.
dd if=/dev/zero of="$mnt/fill" bs=4k 2>/dev/null
"$game" --headless --size 90x160 --seconds 0.2 --data-dir "$mnt/data" --screenshot "$mnt/shot.png" > "$dir/out-shot.txt" 2>&1 \
  && fail "a screenshot onto a full disk reported success"
grep -q "cannot write screenshot" "$dir/out-shot.txt" || fail "the screenshot failure does not say why"
rm -f "$mnt/fill"
run last "expect-text txtLevel Level 3" || fail "the data folder was damaged by the full disk"

# The sheet import onto a full disk: a failure that says why, the configuration byte for byte as it
# was and no half-written file beside it.
imported=""
if [ -n "$server" ]; then
  mkdir -p "$mnt/config"
  cp "$config" "$mnt/config/GameConfig.json"
  port=${url##*:}
  dd if=/dev/zero of="$mnt/fill" bs=4k 2>/dev/null
  "$game" --editor --data-dir "$dir/import-data" --import-sheet "$mnt/config/GameConfig.json" \
    --sheet-url https://sheets.invalid/spreadsheets/d/DOC/edit --sheet-endpoint "http://127.0.0.1:$port/sheet" \
    > "$dir/out-import.txt" 2>&1
  rc=$?
  rm -f "$mnt/fill"
  [ $rc -ne 0 ] || fail "the sheet import onto a full disk reported success"
  grep -q "cannot write .*GameConfig.json: .*the file is unchanged" "$dir/out-import.txt" || fail "the import failure does not say why"
  cmp -s "$config" "$mnt/config/GameConfig.json" || fail "the import changed the configuration on a full disk"
  [ "$(ls -A "$mnt/config")" = GameConfig.json ] || fail "the import left behind: $(ls -A "$mnt/config")"
  imported=", sheet import refused"
fi
echo "full disk: notice shown, progress saved once there was room, $sent POSTs with no event twice, screenshot refused$imported"
