#!/usr/bin/env python3
"""Writes DemoTables.cpp: the demo's three 100 x 30 x 4 tables of numbers.

Run by hand when the tables must change (the build does not run it); the
output is checked in. The numbers come from a fixed seed, so running it
again gives the same file. Entry [t][y][c] lies at (t * 30 + y) * 4 + c.

- regular: whole numbers 1 to 19, four independent values per entry;
- bubble: x, y, z equal to components 0, 1, 2 of the regular entry at the
  same index, and a size 0.1 to 0.5995 in steps of 0.0005;
- candlestick: low 1 to 41, open and close 3 to 45, high 8 to 48, whole
  numbers with low <= open, close <= high.

The first entries are fixed values that the demo's documentation shows.

usage: make_tables.py [OUTPUT]   (default: DemoTables.cpp beside this file)
"""
import os
import random
import sys

SERIES = 100
YEARS = 30
COMPONENTS = 4
SEED = 20131014

# Entries given as they are: (tag, year) -> four components.
REGULAR_FIXED = {
    (0, 0): (12, 8, 9, 18),
    (0, 1): (10, 14, 4, 12),
    (0, 2): (9, 19, 17, 17),
    (1, 0): (5, 8, 6, 13),
}
# Sizes of the bubble table (its x, y, z follow the regular table).
BUBBLE_SIZE_FIXED = {(0, 0): 0.429, (0, 1): 0.539}
CANDLESTICK_FIXED = {
    (0, 0): (14, 17, 28, 32),
    (0, 1): (16, 33, 19, 34),
    (1, 0): (15, 21, 19, 22),
}


def make_tables():
    rng = random.Random(SEED)
    regular, bubble, candlestick = [], [], []
    for tag in range(SERIES):
        for year in range(YEARS):
            row = [rng.randint(1, 19) for _ in range(COMPONENTS)]
            row = list(REGULAR_FIXED.get((tag, year), row))
            size = round(0.1 + rng.randint(0, 999) * 0.0005, 4)
            size = BUBBLE_SIZE_FIXED.get((tag, year), size)
            low = rng.randint(1, 41)
            open_ = rng.randint(max(3, low), 45)
            close = rng.randint(max(3, low), 45)
            high = rng.randint(max(8, open_, close), 48)
            candle = CANDLESTICK_FIXED.get((tag, year), (low, open_, close, high))
            regular.append(row)
            bubble.append(row[:3] + [size])
            candlestick.append(list(candle))
    return regular, bubble, candlestick


def number(value):
    if float(value).is_integer():
        return str(int(value))
    return repr(float(value))


def table_text(name, rows):
    lines = ["const double %s[kTableValueCount] = {" % name]
    per_line = 5
    for start in range(0, len(rows), per_line):
        chunk = rows[start:start + per_line]
        lines.append("    " + ", ".join(", ".join(number(v) for v in row) for row in chunk) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "DemoTables.cpp")
    regular, bubble, candlestick = make_tables()
    text = "\n".join([
        "// The demo's three tables of numbers, written by make_tables.py (seed %d):" % SEED,
        "// run it again rather than editing this file. Layout and value ranges in",
        "// DemoTables.h.",
        "#include \"DemoTables.h\"",
        "",
        "namespace demo {",
        "",
        "// clang-format off",
        table_text("kRegularTable", regular),
        "",
        table_text("kBubbleTable", bubble),
        "",
        table_text("kCandlestickTable", candlestick),
        "// clang-format on",
        "",
        "} // namespace demo",
        "",
    ])
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
