# Sourced by the tests of scripts/demo and scripts/try: the processes whose system root lies under
# a folder, found by the VENDRIX_ROOT in their environment.

# Prints "PID COMMAND LINE" for each process whose VENDRIX_ROOT begins with $1.
leftovers() {
  local env pid
  for env in /proc/[0-9]*/environ; do
    pid=${env#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] && continue
    # A process may end while it is looked at.
    if { tr '\0' '\n' < "$env"; } 2> /dev/null | grep -q "^VENDRIX_ROOT=$1"; then
      echo "$pid $({ tr '\0' ' ' < "/proc/$pid/cmdline"; } 2> /dev/null)"
    fi
  done
}

# Fails (status 1, with the list) when such processes are still there a few seconds on; they are
# killed then, so one failing run leaves nothing behind for the next.
expect_no_leftovers() {
  local left="" pid
  for _ in $(seq 50); do  # programs that are on their way out
    left=$(leftovers "$1")
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  echo "FAIL: processes started by $2 are still running:"
  echo "$left"
  for pid in $(cut -d' ' -f1 <<< "$left"); do kill -9 "$pid" 2> /dev/null; done
  return 1
}
