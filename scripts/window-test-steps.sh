# The window tests' shared steps (their functions use $build, $work, $db and
# fail): keep every folder inside the test's own, start and stop the window,
# read its database, wait for a condition.

# Every folder the program (and GTK and WebKit under it) reads from its
# environment, inside the test's folder $1: the user's data, state,
# configuration and cache folders, the backup vault's bases (else under
# /var/lib), the profile whose Documents folder takes backup copies, the
# system drive's last-resort folder and the temporary folder.
sandbox_folders() {
  export HOME="$1" XDG_DATA_HOME="$1/data" XDG_STATE_HOME="$1/state" XDG_CONFIG_HOME="$1/config" \
    XDG_CACHE_HOME="$1/cache" TMPDIR="$1/tmp" ProgramData="$1/ProgramData" PUBLIC="$1/Public" \
    LOCALAPPDATA="$1/LocalAppData" USERPROFILE="$1/profile" SystemDrive="$1/C" ProgramFiles="$1/ProgramFiles"
  unset OneDrive
  mkdir -p "$TMPDIR"
}

# How much longer than on an idle machine each wait may take: `make test`
# measures the load once and passes TARVENIX_TEST_SCALE; by hand it is
# measured here. Budgets and the pauses that let the page settle between
# key presses are stretched by it.
scale=${TARVENIX_TEST_SCALE:-$("$(dirname "${BASH_SOURCE[0]}")/load-factor")}
patient() { awk -v s="$scale" -v t="$1" 'BEGIN { printf "%.1f", (s < 1 ? 1 : s) * t }'; }
settle() { sleep "$(patient "$1")"; }

visible_window() { xdotool search --onlyvisible --name '^Tarvenix Pro$' 2>/dev/null | head -1 || true; }
start_window() {
  "$build/tarvenix" >>"$work/window.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 "$(patient 200 | cut -d. -f1)"); do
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
  local tries what=$2
  tries=$(patient "$(( $1 * 10 ))" | cut -d. -f1)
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
