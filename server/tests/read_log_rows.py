#!/usr/bin/python3
"""Prints the live rows of an xBase table as one independent reader sees them, in one form for all
readers, so their outputs compare line by line:
    python3 read_log_rows.py dbfread|dbf|dbf_dump|pgdbf|libreoffice TABLE.dbf
Each row is one line of NAME=value fields separated by '|': character values without trailing
blanks, numbers as whole numbers, dates as CCYYMMDD, memos as hex; an empty value for a blank
(NULL) column. Texts are read as UTF-8, each reader told so as the README says. pgdbf ends a memo
at its first NUL; LibreOffice leaves memo columns out."""
import csv
import glob
import os
import subprocess
import sys
import tempfile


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


def pg_unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(nxt, nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def rows_pgdbf(path):
    fields = header_fields(path)
    memo = os.path.splitext(path)[0] + ".fpt"
    command = ["pgdbf", "-s", "UTF-8", "-P"] + (["-m", memo] if os.path.exists(memo) else []) + [path]
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")
    lines = out.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("\\COPY")) + 1
    for line in lines[start:]:
        if line == "\\.":
            break
        values = line.split("\t")
        if len(values) != len(fields):
            raise SystemExit("pgdbf gave %d fields, the header names %d" % (len(values), len(fields)))
        row = []
        for (name, kind), raw in zip(fields, values):
            value = None if raw == "\\N" else pg_unescape(raw)
            if value is None:
                row.append((name, None))
            elif kind == "M":
                row.append((name, value.encode("utf-8")))
            elif kind == "N":
                row.append((name, int(float(value))))
            elif kind == "D":
                row.append((name, value.replace("-", "")))
            else:
                row.append((name, value or None))
        yield row


def rows_libreoffice(path):
    """LibreOffice's dBase filter told UTF-8 (76), the sheet written as CSV in UTF-8."""
    out_dir = tempfile.mkdtemp()
    env = dict(os.environ, HOME=out_dir)
    # A fresh profile that soffice knows as started before: it skips its graphics self-test.
    subprocess.run([os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "testmain",
                    "seed-office-profile"), os.path.join(out_dir, ".config", "libreoffice", "4")], check=True)
    subprocess.run(["soffice", "--headless", "--norestore", "--infilter=dBase:76",
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", out_dir, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    sheet = glob.glob(os.path.join(out_dir, "*.csv"))[0]
    with open(sheet, newline="", encoding="utf-8") as f:
        table = list(csv.reader(f))
    kinds = dict(header_fields(path))
    names = [cell.split(",")[0].upper() for cell in table[0]]
    for values in table[1:]:
        row = []
        for name, value in zip(names, values):
            kind = kinds.get(name)
            if kind == "M":
                continue
            if value == "":
                row.append((name, None))
            elif kind == "N":
                row.append((name, int(float(value))))
            elif kind == "D":
                month, day, year = (int(part) for part in value.split("/"))
                if year < 100:  # the sheet's two-digit years, read with its 1930 pivot
                    year += 1900 if year >= 30 else 2000
                row.append((name, "%04d%02d%02d" % (year, month, day)))
            else:
                row.append((name, value))
        yield row


def main():
    reader, path = sys.argv[1], sys.argv[2]
    rows = {"dbfread": rows_dbfread, "dbf": rows_dbf, "dbf_dump": rows_dbf_dump, "pgdbf": rows_pgdbf,
            "libreoffice": rows_libreoffice}[reader](path)
    for row in rows:
        print("|".join("%s=%s" % (name, normal(value)) for name, value in row))


main()
