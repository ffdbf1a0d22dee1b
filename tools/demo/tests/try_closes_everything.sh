#!/usr/bin/env bash
# Runs scripts/try on an existing build (BUILD_DIR) on an X server of the test's own (xvfb-run),
# takes faxdesk through its first start to the main window and closes that through uidrive as a
# user would (faxdemo's steps), and checks that scripts/try then ends by itself, removes its
# scratch root and leaves no process it started running.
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
  # Through the first start's sender dialog to the main window, as the demonstration goes.
  mkdir -p "$scratch/pictures"
  DEMO_X11=1 "$build/bin/faxdemo" desk "$faxdesk" "$scratch/pictures" || { echo "FAIL: faxdesk's main window did not appear"; status=1; }
  [ -n "$(leftovers "$root" | grep kestrune)" ] || { echo "FAIL: the device monitor is not running"; status=1; }
  # The far machines stay on their lines for the whole session, however long a person tries it:
  # no time limit of their own (a modem given none would end at once if it still counted one).
  # By the program's own name: the grep itself runs with the same root and its pattern in its line.
  far=$(leftovers "$root" | grep -E "^[0-9]+ [^ ]*modemsim .*--receive")
  [ "$(grep -c . <<< "$far")" = 2 ] || { echo "FAIL: not two far machines running: $far"; status=1; }
  grep -q -- "--timeout [1-9]" <<< "$far" && { echo "FAIL: a far machine has a time limit: $far"; status=1; }
  mkdir -p "$build/test-artefacts/demo"
  cp "$scratch/pictures/main-window.png" "$build/test-artefacts/demo/try-main-window-x11.png" 2> /dev/null
  for pid in $(cut -d' ' -f1 <<< "$far"); do
    kill -0 "$pid" 2> /dev/null || { echo "FAIL: far machine $pid ended before the session"; status=1; }
  done
  "$build/bin/faxdemo" close "$faxdesk" "$scratch/pictures" || { echo "FAIL: could not close faxdesk"; status=1; }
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
