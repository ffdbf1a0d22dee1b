#!/usr/bin/python3
"""The job IDs a fax list fill must show, read from the fax log by python3-dbfread:
    faxlist_oracle.py TABLE.dbf received|sent CCYYMMDD
received: Received (16) rows sent on or after the date; sent: Completed and Failed rows sent on or
after the date, and every Pending and Sending row. One ID a line, ascending."""
import datetime
import sys

import dbfread

path, which, since = sys.argv[1], sys.argv[2], sys.argv[3]
since = datetime.date(int(since[:4]), int(since[4:6]), int(since[6:]))
ids = []
for row in dbfread.DBF(path, encoding="utf-8"):
    if not row["ID"] or row["ID"] <= 0:
        continue
    log, sent = int(row["LOG"]), row["SENTDATE"]
    recent = sent is not None and sent >= since
    if which == "received":
        keep = log == 16 and recent
    else:
        keep = (recent and log > 2 and log != 16) or log in (1, 2)
    if keep:
        ids.append(int(row["ID"]))
for i in sorted(ids):
    print(i)
