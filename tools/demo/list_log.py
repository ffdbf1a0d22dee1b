#!/usr/bin/python3
"""Lists the fax log as python3-dbfread, a reader independent of ours, sees it: the table's
columns, then one line per live job (the row with ID 0 is the table's own counter row)."""
import sys

import dbfread

STATES = {1: "Pending", 2: "Sending", 4: "Completed", 8: "Failed", 16: "Received"}

table = dbfread.DBF(sys.argv[1], encoding="utf-8", char_decode_errors="strict")
print("%s: %d columns (%s, ...), %d rows, memo file %s" % (
    sys.argv[1].rsplit("/", 1)[-1], len(table.fields),
    ", ".join(f.name for f in table.fields[:6]), len(table), table.memofilename.rsplit("/", 1)[-1]))
print()
print("%4s  %-9s  %-12s  %-10s  %-16s  %-16s  %5s  %-19s  %s" % (
    "ID", "STATE", "TO", "NUMBER", "SUBJECT", "REMOTE STATION", "PAGES", "SENT", "FILES (memo)"))
for row in table:
    if row["ID"] == 0:
        continue
    sent = ("%s %s" % (row["SENTDATE"].isoformat(), row["SENTTIME"])) if row["SENTDATE"] else "-"
    files = (row["F_EXTRA"] or "").split("\0")[0].rsplit("/", 1)[-1]
    print("%4d  %-9s  %-12s  %-10s  %-16s  %-16s  %2d/%-2d  %-19s  %s" % (
        row["ID"], STATES.get(row["LOG"], row["LOG"]), row["DESTNAME"][:12], row["DESTFAX"][:10],
        row["SUBJECT"][:16], row["REMOTEID"].strip()[:16], row["PAGESSENT"], row["TOTALPAGES"], sent, files))
