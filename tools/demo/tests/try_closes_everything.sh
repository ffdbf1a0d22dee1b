#!/usr/bin/env bash
# Runs scripts/try on an existing build (BUILD_DIR) on an X server of the test's own (xvfb-run),
# works faxdesk as a person does, with keys and clicks through the X server (xdotool): through its
# first start to the main window, opens the File menu from the menu bar and closes the window with
# Alt+F4; then checks that scripts/try ends by itself, removes its scratch root and leaves no
# process it started running.
set -uo pipefail
repo=$1
build=$2
source "$repo/tools/demo/tests/leftovers.sh"
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: scripts/try prints to fax, which needs root"
  exit 77
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
# Short: the cover page file keeps the logo's path (under the system root) in 100 bytes.
scratch=$(mktemp -d /tmp/tt.XXXXXX)
# A shown top-level window by its title, once it is there (a minute at most). xdotool ends with an
# X error when a window goes away while it walks the tree (the dialog before the one looked for), so
# each search is a short one of its own, asked again until the minute is up.
shown_window() {
  local found
  for _ in $(seq 600); do
    found=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
# The pointer into a window, `dy` pixels below its top, so that keys go to it.
point_into() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + $2))
}
top_level_count() { xwininfo -root -children | grep -cE '^ +0x'; }
# What the screen shows when a step fails: the shown windows' titles in the log, the picture kept.
show_screen() {
  echo "shown windows:"
  xdotool search --onlyvisible --name . 2> /dev/null | while read -r w; do
    echo "  $(xdotool getwindowname "$w" 2> /dev/null)"
  done
  import -window root "$shots/try-failed-step-x11.png"
  echo "faxdesk's log:"
  tail -20 "$root/work/faxdesk.log"
}
trap 'rm -rf "$scratch"' EXIT
# cupsd runs the fax queue's filters as its own user, who must reach them in the scratch root.
chmod 755 "$scratch"

TMPDIR=$scratch TRY_SKIP_BUILD=1 TRY_BUILD_DIR=$build bash "$repo/scripts/try" > "$scratch/try.out" 2>&1 &
try=$!
status=0
for _ in $(seq 1800); do
  grep -q "^faxdesk (process" "$scratch/try.out" && break
  kill -0 $try 2> /dev/null || break
  sleep 0.1
done
root=$(sed -n 's/^faxdesk (process [0-9]*) is running on .* (system root \(.*\))\. .*$/\1/p' "$scratch/try.out")
faxdesk=$(sed -n 's/^faxdesk (process \([0-9]*\)) is running.*$/\1/p' "$scratch/try.out")
if [ -z "$root" ]; then
  cat "$scratch/try.out"
  echo "FAIL: scripts/try did not bring faxdesk up"
  status=1
else
  grep -q "lp -d VendrixFax" "$scratch/try.out" || { echo "FAIL: scripts/try did not say how to print to fax"; status=1; }
  grep -q "scan button" "$scratch/try.out" || { echo "FAIL: scripts/try did not say how to scan"; status=1; }
  export VENDRIX_ROOT=$root
  # Through the first start's sender dialog and the choice of the modem to the main window, by
  # keys: without a window manager they go to the window under the pointer.
  shots=$build/test-artefacts/demo
  mkdir -p "$shots"
  main=""
  if ! sender=$(shown_window "^Sender Information$"); then
    echo "FAIL: faxdesk's first start showed no sender dialog"
    status=1
    show_screen
  else
    point_into "$sender" 40
    xdotool type --delay 20 "Ann Tester"
    xdotool key alt+f
    xdotool type --delay 20 "5551234"
    xdotool key Return
    # The modem dialog asks the ports first; its OK and Cancel appear once the list is made.
    if modem=$(shown_window "^Fax Modem$"); then
      eval "$(xdotool getwindowgeometry --shell "$modem")"
      for _ in $(seq 120); do
        spread=$(import -window root -crop "150x30+$((X + 200))+$((Y + 185))" -format '%[fx:standard_deviation]' info: 2> /dev/null)
        awk -v s="${spread:-0}" 'BEGIN { exit !(s > 0.01) }' && break
        sleep 0.5
      done
      point_into "$modem" 20
      xdotool key Return
    fi
    main=$(shown_window "^Vendrix Fax$") || { echo "FAIL: faxdesk's main window did not appear"; status=1; show_screen; }
  fi
  if [ -n "$main" ]; then
    import -window root "$shots/try-main-window-x11.png"
    # "File" on the menu bar: a click opens its menu, a window of its own on the screen.
    eval "$(xdotool getwindowgeometry --shell "$main")"
    before=$(top_level_count)
    xdotool mousemove $((X + 17)) $((Y + 31)) click 1
    opened=no
    for _ in $(seq 150); do [ "$(top_level_count)" -gt "$before" ] && { opened=yes; break; }; sleep 0.1; done
    import -window root "$shots/try-file-menu-x11.png"
    [ $opened = yes ] || { echo "FAIL: a click on File opened no menu"; status=1; }
    xdotool key Escape
  fi
  [ -n "$(leftovers "$root" | grep kestrune)" ] || { echo "FAIL: the device monitor is not running"; status=1; }
  # The far machines stay on their lines for the whole session, however long a person tries it:
  # no time limit of their own (a modem given none would end at once if it still counted one).
  # By the program's own name: the grep itself runs with the same root and its pattern in its line.
  far=$(leftovers "$root" | grep -E "^[0-9]+ [^ ]*modemsim .*--receive")
  [ "$(grep -c . <<< "$far")" = 2 ] || { echo "FAIL: not two far machines running: $far"; status=1; }
  grep -q -- "--timeout [1-9]" <<< "$far" && { echo "FAIL: a far machine has a time limit: $far"; status=1; }
  for pid in $(cut -d' ' -f1 <<< "$far"); do
    kill -0 "$pid" 2> /dev/null || { echo "FAIL: far machine $pid ended before the session"; status=1; }
  done
  # Closed as a person closes it.
  [ -n "$main" ] && { point_into "$main" 200; xdotool key alt+F4; }
fi
ended=no
for _ in $(seq 600); do kill -0 $try 2> /dev/null || { ended=yes; break; }; sleep 0.1; done
if [ $ended = no ]; then
  echo "FAIL: scripts/try did not end when faxdesk closed"
  kill $try
  status=1
fi
wait $try 2> /dev/null
[ -n "$root" ] && [ -e "$root" ] && { echo "FAIL: scripts/try left its scratch root $root"; status=1; }
expect_no_leftovers "$scratch/" scripts/try || status=1
[ $status -eq 0 ] && echo "scripts/try brought the suite up on X, and closing faxdesk ended all of it"
exit $status
