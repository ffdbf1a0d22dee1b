#!/usr/bin/env bash
# Runs scripts/demo on an existing build (BUILD_DIR) and checks that it succeeds, that it leaves
# the pictures of the far machines' pages and of the client's windows, and that no process it
# started is left running: every one of them carries the demonstration's system root (under this
# test's own TMPDIR) in its environment. One far machine's page, the main window and the scanned
# page are kept as the test's artefacts.
set -uo pipefail
repo=$1
build=$2
source "$repo/tools/demo/tests/leftovers.sh"
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: the demonstration prints to fax, which needs root"
  exit 77
fi
# Short: the cover page file keeps the logo's path (under the system root) in 100 bytes.
scratch=$(mktemp -d /tmp/dt.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# cupsd runs the fax queue's filters as its own user, who must reach them in the scratch root.
chmod 755 "$scratch"

status=0
TMPDIR=$scratch DEMO_SKIP_SETUP=1 DEMO_SKIP_BUILD=1 DEMO_BUILD_DIR=$build DEMO_OUT=$scratch/out \
  bash "$repo/scripts/demo" > "$scratch/demo.out" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  cat "$scratch/demo.out"
  echo "FAIL: scripts/demo ended with status $status"
fi
expect_no_leftovers "$scratch/" scripts/demo || status=1

# What each step pictures.
for picture in far-channel-job-page1 far-wizard-com1-page1 far-wizard-com3-page1 far-printed-page1 received1-page1 \
  main-window main-window-completed main-window-printed-completed logo-dialog cover-page-dialog phone-book-picker \
  wizard-1-recipients wizard-2-cover-page wizard-3-documents wizard-4-options print-job-wizard-recipient \
  viewer history report scanned-page; do
  [ -s "$scratch/out/$picture.png" ] || { echo "FAIL: the demonstration left no $picture.png"; status=1; }
done
# The scanner scans a pattern, not a blank (or black) page: python3-pil finds both dark and light.
if [ -s "$scratch/out/scanned-page.png" ] && ! /usr/bin/python3 -c 'import sys; from PIL import Image
low, high = Image.open(sys.argv[1]).convert("L").getextrema(); sys.exit(0 if high - low >= 128 else 1)' \
  "$scratch/out/scanned-page.png"; then
  echo "FAIL: the scanned page is blank"
  status=1
fi
artefacts=$build/test-artefacts/demo
mkdir -p "$artefacts"
for picture in far-wizard-com1-page1 far-wizard-com3-page1 main-window-completed scanned-page; do
  cp "$scratch/out/$picture.png" "$artefacts/" 2> /dev/null
done
[ $status -eq 0 ] && echo "scripts/demo ran to its end, left its pictures and nothing running"
exit $status
