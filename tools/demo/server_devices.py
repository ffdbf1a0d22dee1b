#!/usr/bin/python3
"""The server's fax devices through its channel client tolvexctl, as any client may see and change
them: `list` says in plain words what each device does; `add-sending PORT` has the server detect
the modem on COMPORT, waits until the server lists it, and makes it a line that sends only (a
detected modem is stored to send and receive; waiting for calls on it would hold its port).

usage: server_devices.py TOLVEXCTL list
       server_devices.py TOLVEXCTL add-sending PORT [TIMEOUT]"""
import json
import subprocess
import sys
import time

SENDS, RECEIVES = 0x01, 0x02
CLASSES = {0x10: "class 1", 0x20: "class 2", 0x40: "class 2.0", 0x100: "class 1.0"}


def ask(ctl, *args):
    out = subprocess.run([ctl, *args], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def devices(ctl):
    return ask(ctl, "devices")["devices"]


def describe(device):
    f = device["flags"]
    what = [w for b, w in ((SENDS, "sends"), (RECEIVES, "receives")) if f & b]
    what += [c for b, c in CLASSES.items() if f & b]
    return "COM%d: %s" % (device["port"], ", ".join(what))


def add_sending(ctl, port, timeout):
    ask(ctl, "detect", str(port))
    deadline = time.time() + timeout
    while True:
        found = [d for d in devices(ctl) if d["port"] == port]
        if found:
            break
        if time.time() > deadline:
            print("the server found no modem on COM%d within %d s" % (port, timeout), file=sys.stderr)
            return 1
        time.sleep(0.5)
    d = found[0]
    reply = ask(ctl, "config-device", str(port), str(d["flags"] & ~RECEIVES), str(d["queue"]), d["init"], d["reset"])
    if reply["result"] != 1:
        print("the server did not take COM%d's configuration" % port, file=sys.stderr)
        return 1
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[2] == "list":
        for d in devices(sys.argv[1]):
            print(describe(d))
        return 0
    if len(sys.argv) in (4, 5) and sys.argv[2] == "add-sending":
        return add_sending(sys.argv[1], int(sys.argv[3]), float(sys.argv[4]) if len(sys.argv) == 5 else 300)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
