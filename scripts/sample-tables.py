"""Writes the two SQLite databases of the sample comparison.

usage: sample-tables.py SOURCE_FILE TARGET_FILE [ROWS]

Both files get table T (integer key "id" 1 to ROWS, default 10000, with text,
integer, real and nullable text columns) and table U (1000 rows, the same on
both sides). The target's T differs from the source's by known rows: 10 rows
changed, 7 rows missing and 5 rows only in the target, so a comparison of T
finds 22 rows out of sync (7 inserts, 5 deletes, 10 updates) among ROWS + 5
rows compared. Existing files are replaced.
"""
import os
import sqlite3
import sys

CHANGED = [11, 222, 1003, 2004, 3005, 4006, 5007, 6008, 7009, 9010]
MISSING = [3, 150, 2500, 4999, 6001, 8000, 9999]
EXTRA = 5


def row(i):
    note = None if i % 7 == 0 else "note %d" % (i * 31 % 1000)
    return (i, "name-%05d" % i, i * 3 % 1009, round(i * 0.25, 2), note)


def write(path, rows, target):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT NOT NULL, qty INTEGER, price REAL, note TEXT)")
    db.execute("CREATE TABLE U (id INTEGER PRIMARY KEY, label TEXT NOT NULL, amount INTEGER)")
    data = []
    for i in range(1, rows + 1):
        if target and i in MISSING:
            continue
        r = row(i)
        if target and i in CHANGED:
            r = (r[0], r[1] + "-changed", r[2] + 1, r[3], r[4])
        data.append(r)
    if target:
        data.extend(row(rows + k) for k in range(1, EXTRA + 1))
    db.executemany("INSERT INTO T VALUES (?, ?, ?, ?, ?)", data)
    db.executemany("INSERT INTO U VALUES (?, ?, ?)", [(i, "label %d" % i, i * 7) for i in range(1, 1001)])
    db.commit()
    db.close()


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    rows = int(sys.argv[3]) if len(sys.argv) == 4 else 10000
    if rows < max(CHANGED + MISSING):
        sys.exit("ROWS must be at least %d" % max(CHANGED + MISSING))
    write(sys.argv[1], rows, False)
    write(sys.argv[2], rows, True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
