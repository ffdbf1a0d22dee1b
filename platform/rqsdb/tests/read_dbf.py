#!/usr/bin/python3
"""Prints a table as python3-dbfread reads it: the columns, then each live row as NAME=value lines
(character values without trailing blanks, dates as CCYYMMDD, memos as hex), rows separated by a
blank line, and finally the count of deleted rows."""
import sys

import dbfread

table = dbfread.DBF(sys.argv[1], encoding="utf-8", char_decode_errors="strict")
print(" ".join("%s:%s:%d" % (f.name, f.type, f.length) for f in table.fields))
for row in table:
    for name, value in row.items():
        if isinstance(value, str) and table.field_names and name == "F_EXTRA":
            value = value.encode("utf-8").hex()
        elif isinstance(value, bytes):
            value = value.hex()
        elif hasattr(value, "strftime"):
            value = value.strftime("%Y%m%d")
        print("%s=%s" % (name, value))
    print()
print("deleted %d" % len(table.deleted))
