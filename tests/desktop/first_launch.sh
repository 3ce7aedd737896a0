#!/usr/bin/env bash
# A new player's first launch of the game as shipped: a fresh home folder (so a fresh data folder),
# the default simulated ad network, no script, the game's server addresses on a local tarn-devserver.
#   first_launch.sh TARN DEVSERVER WORKDIR headless|window applies|does-not-apply
# Passes when the run has no sanitizer report and no logged error, the banner shows and the
# collector receives the level's start events; where the consent applies, only after Accept was clicked in the window
# (headless, nobody can click it: the game must hold there, quietly).
set -uo pipefail
tarn=$1 devserver=$2 work=$3 mode=$4 consent=$5

rm -rf "$work"
mkdir -p "$work/home"
log=$work/tarn.log server_log=$work/devserver.log
fail() {
  echo "first launch ($mode, consent $consent): $*"
  echo "--- game output"; cat "$log" 2>/dev/null
  echo "--- dev server"; cut -c1-300 "$server_log" 2>/dev/null
  exit 1
}
has() { grep -q -- "$1" "$2" 2>/dev/null; }

. "$(dirname "$0")/../tools/devserver.sh"
server="" game=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; [ -n "$game" ] && kill "$game" 2>/dev/null; true' EXIT
devserver_start "$devserver" "$server_log" --seconds 240
server=$devserver_pid
export TARN_TIME_SERVER_URL="$url/helper/get_time_utc" TARN_GEOLOCATION_URL="$url/json/"
export TARN_TRACKING_FORM_URL="$url/sendAnalyticEvent.php" TARN_ANALYTICS_COLLECTOR_URL="$url/collect"
export HOME=$work/home
unset TARN_DATA_DIR XDG_DATA_HOME
# Mesa's GL driver leaks a little on exit (see tests/tools/desktop.cmake); headless runs without a
# picture never load it and keep the leak check.
[ "$mode" = window ] && export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

args=()
if [ "$consent" = applies ]; then
  # The default network with only the consent answer changed.
  echo '{"consentDialog": "applies"}' >"$work/ads.json"
  args=(--ads-script "$work/ads.json")
fi

started() { has 'name":"play_level"' "$server_log"; }
banner() { has 'Reward Revenue Event:banner-main' "$log"; }

if [ "$mode" = headless ]; then
  # A headless run lasts three seconds of game time by default.
  timeout 120 "$tarn" --headless "${args[@]}" >"$log" 2>&1
  rc=$?
else
  command -v xdotool >/dev/null || { echo "xdotool is not installed (scripts/setup installs it): skipping"; exit 77; }
  "$tarn" "${args[@]}" >"$log" 2>&1 &
  game=$!
  window=""
  for _ in $(seq 1 300); do
    window=$(DISPLAY=$DISPLAY xdotool search --name '^Tarn$' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no game window"
  if [ "$consent" = applies ]; then
    sleep 3
    started && fail "the level started before the player's consent"
    banner && fail "a banner showed before the player's consent"
    # Accept, where the player sees it on the 540 x 960 window: the panel's button sits 205 of
    # the 1080 reference pixels right of the centre ("No thanks" is on its left) and 340 of the
    # 1920 below it.
    for _ in $(seq 1 60); do
      xdotool mousemove --window "$window" 372 650 click 1 2>/dev/null
      sleep 0.5
      has 'Platform Analytic SDK Version' "$log" && break
    done
  fi
  for _ in $(seq 1 300); do
    started && banner && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  # Closed as the window manager closes it: SDL turns the signal into a quit.
  kill -TERM "$game" 2>/dev/null
  for _ in $(seq 1 300); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  wait "$game"
  rc=$?
  game=""
fi
sleep 0.5  # the collector's last answers

grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer' "$log" && fail "sanitizer report"
has 'Main-thread callback failed' "$log" && fail "a main-thread callback failed"
# A first launch logs no error: a missing level or configuration shows here (the collector would
# still receive a start).
grep -q '^error: ' "$log" && fail "the game logged an error"
[ "$rc" -eq 0 ] || fail "exit code $rc"
has 'Tarn: run finished' "$log" || fail "the run did not finish"
if [ "$mode" = headless ] && [ "$consent" = applies ]; then
  started && fail "the level started without the player's consent"
  banner && fail "a banner showed before the player's consent"
  echo "first launch ($mode, consent $consent): held at the consent screen, no sanitizer report"
  exit 0
fi
banner || fail "no banner"
started || fail "the collector received no level start"
echo "first launch ($mode, consent $consent): banner shown, level start collected, no sanitizer report"
