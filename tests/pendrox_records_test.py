#!/usr/bin/env python3
"""The organisers' table over a folder of pendrox-trace records."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                      "pendrox_records.py")


def record(model, median, number, verified=True, verdict="steady", release=True, runs=3):
    return {
        "program": "pendrox-trace", "version": "1.0.0",
        "build": {"release_build": release},
        "processor": {"model": model, "logical_processors": 8, "hypervisor": False},
        "runs": [{"wall_seconds": median, "cpu_seconds": median}] * runs,
        "median_wall_seconds": median, "spread_percent": 1.5, "verdict": verdict,
        "reasons": [] if verdict == "steady" else ["other programs took the processor"],
        "pendrox_number": number, "verified": verified, "fingerprint": 992274595,
    }


def run_script(*args):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True,
                          check=False)


class RecordsTable(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        records = {
            "carol.json": record("Ryzen 7 5800X", 20.40, 240),
            "alice.json": record("Core i7-8700", 24.10, 288),
            "bob.json": record("Core i7-8700", 26.60, 312, verdict="unsteady"),
            "dave.json": record("Core i7-8700", 23.00, 276, verified=False, release=False),
        }
        for name, contents in records.items():
            with open(os.path.join(self.folder.name, name), "w", encoding="utf-8") as file:
                json.dump(contents, file)
        with open(os.path.join(self.folder.name, "notes.json"), "w", encoding="utf-8") as file:
            file.write("{ not json")

    def tearDown(self):
        self.folder.cleanup()

    def test_rows_sorted_by_number_with_marks(self):
        result = run_script(self.folder.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0].split(), ["file", "processor", "runs", "median", "s", "spread",
                                            "%", "verdict", "verified", "number"])
        rows = [line.split() for line in lines[1:5]]
        self.assertEqual([row[-1] for row in rows], ["240", "276", "288", "312"])
        self.assertEqual(rows[0][0], "carol.json")
        self.assertEqual(rows[1][:2], ["UR", "dave.json"])
        self.assertEqual(rows[1][-2:], ["no", "276"])
        self.assertEqual(rows[2][0], "alice.json")
        self.assertEqual(rows[3][:2], ["S", "bob.json"])
        self.assertIn("unsteady", rows[3])
        self.assertIn("notes.json: not a pendrox-trace record", result.stderr)

    def test_spread_of_the_medians_of_one_processor_model(self):
        result = run_script(self.folder.name)
        self.assertIn("medians of one processor model:\n"
                      "  Core i7-8700: 3 records, 23.00 to 26.60 s, spread 14.9%\n",
                      result.stdout)
        self.assertNotIn("Ryzen 7 5800X: ", result.stdout)

    def test_errors(self):
        self.assertEqual(run_script().returncode, 2)
        missing = run_script(os.path.join(self.folder.name, "missing"))
        self.assertEqual(missing.returncode, 1)
        self.assertIn("no folder", missing.stderr)
        with tempfile.TemporaryDirectory() as empty:
            self.assertEqual(run_script(empty).returncode, 1)


if __name__ == "__main__":
    unittest.main()
