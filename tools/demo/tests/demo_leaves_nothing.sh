#!/usr/bin/env bash
# Runs scripts/demo on an existing build (BUILD_DIR) and checks that it succeeds and that no
# process it started is left running: every one of them carries the demonstration's system root
# (under this test's own TMPDIR) in its environment.
set -uo pipefail
repo=$1
build=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/demo-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tmp"

# The processes whose system root lies under the scratch folder.
leftovers() {
  local env pid
  for env in /proc/[0-9]*/environ; do
    pid=${env#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] && continue
    # A process may end while it is looked at.
    if { tr '\0' '\n' < "$env"; } 2> /dev/null | grep -q "^VENDRIX_ROOT=$scratch/tmp/"; then
      echo "$pid $({ tr '\0' ' ' < "/proc/$pid/cmdline"; } 2> /dev/null)"
    fi
  done
}

status=0
TMPDIR=$scratch/tmp DEMO_SKIP_SETUP=1 DEMO_SKIP_BUILD=1 DEMO_BUILD_DIR=$build DEMO_OUT=$scratch/out \
  bash "$repo/scripts/demo" > "$scratch/demo.out" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  cat "$scratch/demo.out"
  echo "FAIL: scripts/demo ended with status $status"
fi

left=""
for _ in $(seq 20); do  # a second for programs that are on their way out
  left=$(leftovers)
  [ -z "$left" ] && break
  sleep 0.1
done
if [ -n "$left" ]; then
  echo "FAIL: processes started by scripts/demo are still running:"
  echo "$left"
  for pid in $(cut -d' ' -f1 <<< "$left"); do kill -9 "$pid" 2> /dev/null; done
  status=1
fi
ls "$scratch/out"/*.png > /dev/null 2>&1 || { echo "FAIL: no page pictures in the demonstration's output"; status=1; }
[ $status -eq 0 ] && echo "scripts/demo ran to its end and left nothing running"
exit $status
