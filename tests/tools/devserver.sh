# Sourced by the shell tests that run the game against tarn-devserver.

# devserver_start DEVSERVER LOG [ARGS...]: starts it on a free port of 127.0.0.1, its output in LOG,
# and sets $devserver_pid and $url (its address); calls the caller's fail when it does not start.
devserver_start() {
  _bin=$1 _log=$2
  shift 2
  "$_bin" --port 0 "$@" > "$_log" 2>&1 &
  devserver_pid=$!
  url=""
  for _ in $(seq 600); do
    url=$(sed -n 's/^tarn-devserver listening on //p' "$_log" 2>/dev/null | head -1)
    [ -n "$url" ] && return 0
    sleep 0.05
  done
  fail "tarn-devserver did not start"
}

# game_output FILE...: the game's output for a failure message, without the ad and layout chatter.
game_output() {
  for _f in "$@"; do
    echo "--- $_f"
    grep -v '^warning: \(Reward\|rev:\|country\|network\|ad unit\|placement\|banner\|screen h\|canvas\|scaleB\|Update\)' "$_f" | head -60
  done
}
