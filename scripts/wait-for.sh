# Sourced by the scripts that drive the real program on a virtual display.
# wait_for SECONDS WHAT COMMAND...: waits until the command succeeds, for at most SECONDS; past
# that, the sourcing script's `fail` ends it, naming WHAT.
wait_for() {
  local seconds="$1" what="$2"
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what did not happen within $seconds s"
    sleep 0.2
  done
}
