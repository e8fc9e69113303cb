# The window tests' shared steps, sourced once $build, $work, $db and fail are set:
# start and stop the window, read its database, wait for a condition.
visible_window() { xdotool search --onlyvisible --name '^Tarvenix Pro$' 2>/dev/null | head -1 || true; }
start_window() {
  "$build/tarvenix" >>"$work/window.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do
    window=$(visible_window)
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  fail "no window mapped: $(cat "$work/window.log")"
}
stop_window() {
  "$build/x11-close" "$window"
  wait "$pid" || true
  pid=""
}
sql() { sqlite3 -cmd ".timeout 5000" "$db" "$@"; }
wait_for() {  # seconds, description, command...
  local tries=$(( $1 * 10 )) what=$2
  shift 2
  for _ in $(seq 1 "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "gave up waiting for $what"
}
schema_ready() { [ "$(sql 'SELECT COUNT(*) FROM schema_version')" = "1" ]; }
pdf_ready() { pdfinfo "$TARVENIX_PRINT_TO_PDF" >/dev/null 2>&1; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
