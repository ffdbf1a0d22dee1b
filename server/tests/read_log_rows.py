#!/usr/bin/python3
"""Prints the live rows of an xBase table as one independent reader sees them, in one form for all
readers, so their outputs compare line by line:
    python3 read_log_rows.py dbfread|dbf|dbf_dump TABLE.dbf
Each row is one line of NAME=value fields separated by '|': character values without trailing
blanks, numbers as whole numbers, dates as CCYYMMDD, memos as hex; an empty value for a blank
(NULL) column. Texts are read as UTF-8."""
import subprocess
import sys


def normal(value):
    if value is None:
        return ""
    if isinstance(value, bytes):
        return value.hex()
    if hasattr(value, "strftime"):
        return "%04d%02d%02d" % (value.year, value.month, value.day)
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value).rstrip(" ")


def header_fields(path):
    """(name, type) of each column, straight from the header's descriptors."""
    with open(path, "rb") as f:
        data = f.read(32)
        header_len = int.from_bytes(data[8:10], "little")
        data += f.read(header_len - 32)
    out = []
    for at in range(32, header_len, 32):
        if data[at] == 0x0D:
            break
        name = data[at:at + 11].split(b"\0")[0].decode("ascii")
        out.append((name.upper(), chr(data[at + 11])))
    return out


def rows_dbfread(path):
    import dbfread
    table = dbfread.DBF(path, encoding="utf-8", char_decode_errors="strict", raw=False)
    for row in table:
        yield [(name.upper(), value.encode("utf-8") if table.fields[i].type == "M" and isinstance(value, str)
                else value) for i, (name, value) in enumerate(row.items())]


def rows_dbf(path):
    import dbf
    table = dbf.Table(path, codepage="utf8")
    table.open(dbf.READ_ONLY)
    try:
        names = table.field_names
        for record in table:
            if dbf.is_deleted(record):
                continue
            yield [(name.upper(), record[name]) for name in names]
    finally:
        table.close()


def rows_dbf_dump(path):
    fields = header_fields(path)
    out = subprocess.run(["dbf_dump", "--fs", "\x1f", "--rs", "\x1e", path], check=True,
                         stdout=subprocess.PIPE).stdout
    for line in out.split(b"\x1e"):
        if not line:
            continue
        values = line.split(b"\x1f")
        if len(values) != len(fields):
            raise SystemExit("dbf_dump gave %d fields, the header names %d" % (len(values), len(fields)))
        row = []
        for (name, kind), raw in zip(fields, values):
            if kind == "M":
                row.append((name, raw))
            elif kind == "N":
                text = raw.decode("ascii").strip()
                row.append((name, int(float(text)) if text else None))
            elif kind == "D":
                # XBase gives a date as a number: the zeros of years before 1000 are gone.
                text = raw.decode("ascii").strip()
                row.append((name, text.zfill(8) if text else None))
            else:
                row.append((name, raw.decode("utf-8").rstrip(" ") or None))
        yield row


def main():
    reader, path = sys.argv[1], sys.argv[2]
    rows = {"dbfread": rows_dbfread, "dbf": rows_dbf, "dbf_dump": rows_dbf_dump}[reader](path)
    for row in rows:
        print("|".join("%s=%s" % (name, normal(value)) for name, value in row))


main()
