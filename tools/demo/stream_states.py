#!/usr/bin/python3
"""Follows the server's events as `tolvexctl watch` prints them (one JSON object a line, in a
file that grows) and says in plain words how the jobs move: Pending, Sending with its progress,
Completed or Failed, and calls stored as Received. Ends with status 0 once the job JOB_ID has
ended Completed and a call was Received, 1 when the job failed, 2 after TIMEOUT seconds.

A call may be answered and stored before the watch began (the caller rings as soon as the server
opens its port): with TOLVEXCTL given, the server's count of received faxes says so too.

usage: stream_states.py EVENTS.json JOB_ID TIMEOUT [TOLVEXCTL]"""
import json
import subprocess
import sys
import time

RECEIVED_LIST = 16


def received_count(ctl):
    try:
        out = subprocess.run([ctl, "count", str(RECEIVED_LIST)], capture_output=True, text=True, timeout=60).stdout
        return json.loads(out)["result"]
    except (OSError, ValueError, KeyError, subprocess.TimeoutExpired):
        return 0

STATES = {1: "Pending", 2: "Sending", 4: "Completed", 8: "Failed", 16: "Received"}


def describe(record):
    who = record.get("dest_name") or record.get("remote_id", "").strip() or record.get("dest_fax", "")
    return "record %d (%s, port %d)" % (record["id"], who, record.get("port", 0))


def main():
    path, job, timeout = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    ctl = sys.argv[4] if len(sys.argv) > 4 else None
    deadline = time.time() + timeout
    done = received = False
    seen = 0
    last_progress = None
    while time.time() < deadline:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            lines = []
        for line in lines[seen:]:
            seen += 1
            try:
                event = json.loads(line)
            except ValueError:
                continue
            record = event.get("record")
            if not record or "list" not in event:
                continue
            state, operation = event["list"], event["operation"]
            if operation == 0 and state == 2 and record["fs"] > 0:
                # A "changed" event while sending: the page and its progress.
                progress = (record.get("pages_sent", 0) + 1, record.get("total_pages", 0), record.get("progress", 0))
                if progress != last_progress:
                    print("   %s: Sending page %d of %d, %d%%" % ((describe(record),) + progress), flush=True)
                last_progress = progress
            elif operation == 3 and state in STATES:
                extra = ""
                if state in (4, 16):
                    extra = ", %d page(s)" % record.get("pages_sent", 0)
                    if record.get("speed", 0) > 0:
                        extra += " at %d bit/s" % record["speed"]
                    extra += ", remote station \"%s\"" % record.get("remote_id", "").strip()
                elif state == 8:
                    extra = ", cause %d" % record.get("fe", 0)
                print("   %s: %s%s" % (describe(record), STATES[state], extra), flush=True)
                if record["id"] == job and state == 8:
                    return 1
                done |= record["id"] == job and state == 4
                received |= state == 16
        if done and not received and ctl and received_count(ctl) > 0:
            print("   a call was stored as Received before the watch began", flush=True)
            received = True
        if done and received:
            return 0
        time.sleep(0.2)
    return 2


if __name__ == "__main__":
    sys.exit(main())
