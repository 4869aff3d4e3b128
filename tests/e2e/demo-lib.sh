# Shared by the e2e scripts that drive quorvex-demo. Source it with the demo's path in
# $demo and the script's own arguments: it re-runs the script on a virtual display with
# a private session bus (scripts/private-session.sh), then gives the script `fail`,
# `await_state` and `stop_demo`.
#
#   demo=$1; source "$(dirname "$0")/demo-lib.sh" "$@"

if [ "${2:-}" != "--inside" ]; then
  exec bash "$(dirname "$0")/../../scripts/private-session.sh" 1366x768 bash "$0" "$demo" --inside
fi

# Ends the test with a reason and the last of the application's output.
fail() {
  echo "FAIL: $*"
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null
  echo "--- application output ---"
  tail -50 "$HOME/demo.log"
  exit 1
}

# Waits (bounded by tries, not by a time) until the demo's state matches a pattern;
# prints the last state either way.
await_state() {
  local pattern=$1 s=""
  for _ in $(seq 1 300); do
    s=$("$demo" state 2>/dev/null) || true
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ $s == $pattern ]] && { echo "$s"; return 0; }
    sleep 0.05
  done
  echo "$s"
  return 1
}

# Stops the demo started as $pid with SIGTERM: exit code 0 expected.
stop_demo() {
  kill -TERM "$pid"
  wait "$pid"
  local code=$?
  [ "$code" -eq 0 ] || fail "exit code $code"
}
