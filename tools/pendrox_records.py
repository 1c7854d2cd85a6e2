#!/usr/bin/env python3
"""Reads the records that pendrox-trace --record wrote (one JSON file per contestant) in a folder
and prints one table, sorted by the number pendrox would report for the median run; then, for each
processor model with several records, how far their medians spread.

A mark in the first column: U for a record whose work was not verified against the reference,
S for an unsteady one, R for one not made by a release build (its number does not count).

usage: pendrox_records.py FOLDER
"""
import json
import os
import statistics
import sys


def load_records(folder):
    """(file name, record) for every .json file in folder, in name order; a file that is no
    record is reported on standard error and left out."""
    records = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as file:
                record = json.load(file)
            record["pendrox_number"], record["median_wall_seconds"]
        except (OSError, ValueError, KeyError, TypeError) as error:
            print(f"{name}: not a pendrox-trace record ({error})", file=sys.stderr)
            continue
        records.append((name, record))
    return records


def marks(record):
    text = "" if record.get("verified") else "U"
    text += "" if record.get("verdict") == "steady" else "S"
    text += "" if record.get("build", {}).get("release_build") else "R"
    return text


def processor_of(record):
    return record.get("processor", {}).get("model", "unknown")


def table_rows(records):
    rows = [("", "file", "processor", "runs", "median s", "spread %", "verdict", "verified",
             "number")]
    ordered = sorted(records, key=lambda item: (item[1]["pendrox_number"], item[0]))
    for name, record in ordered:
        rows.append((marks(record), name, processor_of(record), str(len(record.get("runs", []))),
                     f"{record['median_wall_seconds']:.2f}",
                     f"{record.get('spread_percent', 0):.1f}", record.get("verdict", "?"),
                     "yes" if record.get("verified") else "no", str(record["pendrox_number"])))
    return rows


def print_table(rows):
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for row in rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())


def processor_spreads(records):
    """(model, count, lowest median, highest median, spread in percent of their median) for each
    processor model with two or more records."""
    medians = {}
    for _, record in records:
        medians.setdefault(processor_of(record), []).append(record["median_wall_seconds"])
    spreads = []
    for model in sorted(medians):
        values = medians[model]
        if len(values) < 2:
            continue
        middle = statistics.median(values)
        spread = (max(values) - min(values)) / middle * 100 if middle > 0 else 0
        spreads.append((model, len(values), min(values), max(values), spread))
    return spreads


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr if len(argv) != 2 else sys.stdout)
        return 2 if len(argv) != 2 else 0
    if not os.path.isdir(argv[1]):
        print(f"pendrox_records.py: no folder '{argv[1]}'", file=sys.stderr)
        return 1
    records = load_records(argv[1])
    if not records:
        print(f"pendrox_records.py: no records in '{argv[1]}'", file=sys.stderr)
        return 1
    print_table(table_rows(records))
    print("marks: U not verified, S unsteady, R not a release build")
    spreads = processor_spreads(records)
    if spreads:
        print()
        print("medians of one processor model:")
        for model, count, low, high, spread in spreads:
            print(f"  {model}: {count} records, {low:.2f} to {high:.2f} s, spread {spread:.1f}%")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
