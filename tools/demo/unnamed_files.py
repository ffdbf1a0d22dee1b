#!/usr/bin/python3
"""What the fax log says about the client's working files, read with python3-dbfread (a reader
independent of ours), for tools/demo/kill_check.sh.

    unnamed_files.py jobs DBF
        one line per job row: ID, state, deleted or live, recipient name (the counter row with ID 0
        left out)
    unnamed_files.py snapshot DATA_ROOT
        "PATH MTIME_NS" for every file of the client's working folders, for KNOWN below
    unnamed_files.py files DATA_ROOT BEFORE_NS [KNOWN]
        every file of the client's working folders last written before BEFORE_NS (nanoseconds
        since the epoch) that no job of DATA_ROOT/faxlog32.dbf names (a row marked deleted is no
        job), one "unnamed PATH" line each, then one "named N" line with the number of such files
        that a job names. KNOWN lists "PATH MTIME_NS" lines of files that were there before any
        submission (the cover page templates, the logo): those stay out unless written since.

A job names a file when one of its texts holds the file's name (the names the client makes are
unique). A page file ("base" and three hexadecimal digits) is also named by a job that names a
later page of the same base: the log keeps only a document's last page name.
"""
import os
import re
import sys
import time

import dbfread

FOLDERS = ("sending", "printer", "scanned", "color", "pixolane", "coverpgs")
STATES = {1: "Pending", 2: "Sending", 4: "Completed", 8: "Failed", 16: "Received"}
PAGE = re.compile(r"^(.*?)([0-9a-f]{3})$")


def rows(dbf):
    """The table's rows, live and deleted, as (deleted, row); read again when a writer was midway."""
    for attempt in range(20):
        try:
            table = dbfread.DBF(dbf, encoding="utf-8", char_decode_errors="replace", load=True)
            return [(False, r) for r in table.records] + [(True, r) for r in table.deleted]
        except Exception:  # a row or memo block being written right now
            if attempt == 19:
                raise
            time.sleep(0.2)
    return []


def texts(row):
    out = []
    for value in row.values():
        if isinstance(value, str):
            out.extend(t for t in value.replace("\\", "/").split("\0") if t)
    return "\n".join(out)


def named(name, text):
    if name in text:
        return True
    m = PAGE.match(name)
    if not m:
        return False
    base, index = m.group(1), int(m.group(2), 16)
    return any(int(later, 16) >= index for later in re.findall(re.escape(base) + r"([0-9a-f]{3})", text))


def jobs(dbf):
    for deleted, row in rows(dbf):
        if row["ID"] == 0:
            continue
        print("%d %s %s %s" % (row["ID"], STATES.get(row["LOG"], row["LOG"]), "deleted" if deleted else "live",
                               row["DESTNAME"].strip()))


def working_files(data):
    for folder in FOLDERS:
        path = os.path.join(data, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            full = os.path.join(path, name)
            if os.path.isfile(full):
                yield name, full, os.stat(full).st_mtime_ns


def files(data, before_ns, known_list):
    known = set()
    if known_list:
        with open(known_list) as f:
            known = {line.rstrip("\n") for line in f}
    text = "\n".join(texts(row) for deleted, row in rows(os.path.join(data, "faxlog32.dbf"))
                     if row["ID"] != 0 and not deleted)
    count = 0
    for name, full, mtime in working_files(data):
        if mtime >= before_ns or "%s %d" % (full, mtime) in known:
            continue
        if named(name, text):
            count += 1
        else:
            print("unnamed %s" % full)
    print("named %d" % count)


def main(argv):
    if len(argv) == 3 and argv[1] == "snapshot":
        for name, full, mtime in working_files(argv[2]):
            print("%s %d" % (full, mtime))
    elif len(argv) == 3 and argv[1] == "jobs":
        jobs(argv[2])
    elif len(argv) in (4, 5) and argv[1] == "files":
        files(argv[2], int(argv[3]), argv[4] if len(argv) == 5 else None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
