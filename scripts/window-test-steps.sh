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
# The virtual X server answers. A window that cannot reach it ends at once
# ("cannot open display"), which the wait for the window would only report
# as no window mapped; so its display is waited for, and named if it never
# answers.
display_answers() { xdotool getdisplaygeometry; }
start_window() {
  within 30 display_answers || fail "the virtual X server $DISPLAY does not answer"
  watch_from=0
  if [ -f "$work/window.log" ]; then watch_from=$(wc -l <"$work/window.log"); fi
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
within() {  # seconds, command...: whether the command succeeds within that time
  local tries
  tries=$(patient "$(( $1 * 10 ))" | cut -d. -f1)
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# The test's folder removed; the engine's own processes end a moment after
# the window's and may write in it until then.
remove_work() { within 10 rm -rf "$work" || rm -rf "$work"; }
wait_for() {  # seconds, description, command...
  local seconds=$1 what=$2
  shift 2
  within "$seconds" "$@" || fail "gave up waiting for $what"
}
schema_ready() { [ "$(sql 'SELECT COUNT(*) FROM schema_version')" = "1" ]; }
pdf_ready() { pdfinfo "$TARVENIX_PRINT_TO_PDF" >/dev/null 2>&1; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# Types a code as a barcode scanner does: its keys a few milliseconds apart,
# then Enter. The page tells a scan by the keys' own times, which the X
# server stamps as it takes each key in; on a loaded machine a server or a
# typing tool that waits its turn between two keys splits the code. A scanner
# is a device, so while it types both run at a real-time priority where the
# machine allows one.
scan_code() {
  local server
  server=$(pgrep -f "^Xvfb ${DISPLAY:-none} " | head -1 || true)
  if [ -n "$server" ] && chrt -f -p 1 "$server" 2>/dev/null; then
    chrt -f 1 xdotool type --delay 5 "$1"
    chrt -o -p 0 "$server"
  else
    xdotool type --delay 5 "$1"
  fi
  xdotool key Return
}

# What the page itself says it shows (scripts/page-watch.js, loaded through
# TARVENIX_TEST_PROBE, writes it on the console into the window's log): call
# watch_page with every text the test will wait for before start_window, then
# wait_shown for a text on the page with nothing moving (wait_gone for its
# leaving), wait_focus for the
# focus on an element named so (its label, placeholder, name or id, or the
# start of it), print_with for a print to end, scroll_with for a scroll. Only the lines of the window
# started last count.
watch_page() {  # texts...
  local list="" text
  for text in "Welcome Back" "$@"; do
    text=${text//\\/\\\\}
    list+="${list:+, }\"${text//\"/\\\"}\""
  done
  { echo "const WATCH_TEXTS = [$list];"; cat "$(dirname "${BASH_SOURCE[0]}")/page-watch.js"; } >"$work/page-watch.js"
  export TARVENIX_TEST_PROBE="$work/page-watch.js" TARVENIX_CONSOLE=1
}
# The page's last words (its watch and notices), for a failure's message.
page_said() { tail -n "+$(( ${watch_from:-0} + 1 ))" "$work/window.log" 2>/dev/null | grep -o '\[Watch\] .*\|\[Notice\] .*' | tail -8 || true; }
watch_lines() { tail -n "+$(( ${watch_from:-0} + 1 ))" "$work/window.log" 2>/dev/null | grep -o '\[Watch\] .*'; }
shown_now() {
  [ "$(watch_lines | grep -Fx -e "[Watch] shown $1" -e "[Watch] gone $1" | tail -1)" = "[Watch] shown $1" ]
}
focused_now() {
  local last
  last=$(watch_lines | grep '^\[Watch\] focus ' | tail -1)
  [[ $last == "[Watch] focus $1"* ]]
}
watch_count() { watch_lines | grep -c "^\\[Watch\\] $1" || true; }  # lines that begin so
count_above() { [ "$(watch_count "$1")" -gt "$2" ]; }  # beginning, the count before
# Runs the command and waits until the watch says the word (scrolled,
# printed) once more than before it.
until_said() {  # seconds, what, word, command...
  local before seconds=$1 what=$2 word=$3
  before=$(watch_count "$word")
  shift 3
  "$@"
  wait_for "$seconds" "$what" count_above "$word" "$before"
}
# Keys or a click that scroll the page, and the scroll come to rest.
scroll_with() { until_said "$1" "$2" scrolled "${@:3}"; }  # seconds, what, command...
# A key or click that prints, and the host's print ended: its file is then whole.
print_with() {  # seconds, what, command...
  until_said "$1" "$2" printed "${@:3}"
  [ "$(watch_lines | grep '^\[Watch\] printed ' | tail -1)" = "[Watch] printed ok" ] || fail "$2 failed"
}
wait_shown() { wait_for "$1" "the page to show \"$2\"" shown_now "$2"; }  # seconds, text
gone_now() { ! shown_now "$1"; }
wait_gone() { wait_for "$1" "\"$2\" to leave the page" gone_now "$2"; }  # seconds, text
# The PIN pad drawn and still, with the focus in its first box: typed digits all land.
wait_pin_pad() { wait_shown "$1" "Welcome Back"; wait_focus "$1" "PIN digit 1"; }  # seconds
wait_focus() { wait_for "$1" "the focus on \"$2\"" focused_now "$2"; }  # seconds, name
# Tab pressed one key at a time, each once the focus has moved (or after a
# moment, for two neighbours of one name), until the focus is on the element
# named so: on a loaded machine a burst of keys can reach the page before the
# click or scroll that had to come first.
tab_to() {  # seconds, name, most keys
  local before
  for _ in $(seq 1 "$3"); do
    focused_now "$2" && return 0
    before=$(watch_count focus)
    xdotool key Tab
    within "$1" count_above focus "$before" || true
  done
  focused_now "$2" || fail "the focus is not on \"$2\" after $3 Tabs"
}
