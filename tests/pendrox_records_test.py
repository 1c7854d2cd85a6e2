#!/usr/bin/env python3
"""The organisers' table over a folder of pendrox-trace records (tools/pendrox_records.py): the
check of a record against its own runs, the groups and the out-of-line rule, the table, and the
page in headless Chromium.

usage: pendrox_records_test.py          the table and the checks (standard library only)
       pendrox_records_test.py page     the picture and the page: needs matplotlib (this
                                        Python's, else Debian's /usr/bin/python3, which then
                                        runs them) and a Chromium that starts, else exits 77
                                        and says why
       pendrox_records_test.py samples  prints the samples of the script's output that
                                        docs/organisers.md shows, as they are now
The page's sample is every record in tests/data/records (made on the project's machine) and the
made-up records built below, whose processors are named as examples. Set
PENDROX_RECORDS_KEEP=FOLDER to keep the page test's sample records, page and screenshot.
"""
import collections
import contextlib
import copy
import html.parser
import io
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import unittest
import unittest.mock

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools")
SCRIPT = os.path.join(TOOLS, "pendrox_records.py")
sys.path.insert(0, TOOLS)
import pendrox_records  # noqa: E402  (the script under test, from tools/)

FIELD_LIST = os.path.join(TOOLS, "record_fields.txt")
RULE_LIST = os.path.join(TOOLS, "record_rules.txt")


def field_list():
    """({dotted path: type}, {dotted path: format}) of every key of the record, as the list gives
    them: its path, the format since which it is written, its type."""
    with open(FIELD_LIST, encoding="utf-8") as file:
        lines = [line.split(None, 2) for line in file if line.strip() and line[0] != "#"]
    return ({path: " ".join(kind.split()) for path, _, kind in lines},
            {path: int(since) for path, since, _ in lines})


FIELDS, SINCE = field_list()
FIRST_FORMAT_KEYS = {path for path, since in SINCE.items() if since == 1}


def rule_list():
    """({name: value} of the record's rules, a number as a float, a counting rule's or a mark's
    value its text; [(name, mark, format)] of the counting rules (count_ and sums_), in the file's
    order; [(letter, meaning)] of the marks, in the file's order)."""
    rules, counting, marks = {}, [], []
    with open(RULE_LIST, encoding="utf-8") as file:
        for line in file:
            if line.strip() and line[0] != "#":
                name, value = line.split(None, 1)
                value = value.strip()
                if name.startswith(("count_", "sums_")):
                    mark, since, value = value.split(None, 2)
                    counting.append((name, mark, int(since)))
                elif name.startswith("mark_"):
                    letter, value = value.split(None, 1)
                    marks.append((letter, value))
                rules[name] = float(value) if re.fullmatch(r"[0-9.]+", value) else value
    return rules, counting, marks


RULES, COUNTING_RULES, MARKS = rule_list()


def key_paths(value, path=""):
    """The dotted paths of every key in a JSON value, runs[] standing for each run."""
    paths = set()
    if isinstance(value, dict):
        for key, item in value.items():
            inner = f"{path}.{key}" if path else key
            paths |= {inner} | key_paths(item, inner)
    elif isinstance(value, list):
        for item in value:
            if isinstance(item, dict):
                paths |= key_paths(item, path + "[]")
    return paths


# The records measured on the project's machine (and any real record dropped there), which the
# page shows beside the made-up ones below; their processor is the project machine's.
RECORDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "records")
# What a test that reads them says when one of them reads otherwise.
MADE_UNDER = ("\n(a record of tests/data/records, made under the rules of its day: a limit of "
              "record_rules.txt changed since then changes what its runs call for, and make it "
              "anew as its README.txt says; a counting rule added since must not judge it, being "
              "of a later format)")
XEON = "Intel(R) Xeon(R) Processor"
# Made-up records name processors that cannot be taken for real ones.
RYZEN = "Example processor A (made-up record)"
I7 = "Example processor B (made-up record)"
ARM = "Example ARM processor C (made-up record)"
MARKUP = '<b>Fast</b> <img src=x onerror=alert(1)> $\\alpha$ & <script>alert(2)</script> CPU'
BUSY_REASON = "other programs took the processor (wall-clock time above CPU time in runs 1, 2, 3)"
NOT_RELEASE = "not a release build (make release): its number does not count"


PUBLISHED = "5d41402abc4b2a76b9719d911017c592" * 2
REBUILT = "a" * 64
MACHINE = {"power_source": "mains", "governors": ["performance"],
           "scaling_driver": "acpi-cpufreq", "energy_preferences": None, "boost": True,
           "power_plan": None, "power_saving": False, "busy_percent_before_runs": 2.5}


def make_record(walls, cpus=None, model=RYZEN, os_name="Linux", architecture="x86_64",
                emulator=None, verified=True, release=True, reasons=(), earlier=False,
                machine=None, steal=None, throttle=None, checksum=PUBLISHED, **changes):
    """A record as pendrox-trace writes it for runs of these wall-clock (and CPU) seconds, by the
    whole-second clock; the reasons are given, the verdict and the counting follow from them
    (earlier: as the earlier format wrote it, without the machine's state and the counting;
    machine: the keys of machine_state that differ from MACHINE; steal and throttle: per run).
    changes replace top-level fields afterwards, as an edit would."""
    cpus = list(cpus) if cpus is not None else [wall - 0.01 for wall in walls]
    factor = 13 if os_name == "Windows" else 12
    median = statistics.median(walls)

    def spread(values):
        return (max(values) - min(values)) / statistics.median(values) * 100

    def numbers(wall):
        low = math.floor(wall)
        if wall == low:
            return [{"number": low * factor, "chance": 1.0}]
        return [{"number": low * factor, "chance": 1 - (wall - low)},
                {"number": (low + 1) * factor, "chance": wall - low}]

    reasons = list(reasons)
    record = {
        "program": "pendrox-trace", "version": "1.0.0",
        "build": {"commit": "3f2a9c1", "compiler": "GNU 12.2.0", "flags": "-O2 -DNDEBUG",
                  "build_type": "Release", "release_build": release},
        "platform": {"os": os_name, "architecture": architecture, "emulator": emulator},
        "processor": {"model": model, "logical_processors": 8, "hypervisor": False},
        "date": "2026-12-16T09:20:49Z", "instance": "benchmarkinput.ttp",
        "reference": "Microsoft C runtime" if os_name == "Windows" else "glibc",
        "factor": factor, "runs_requested": len(walls),
        "runs": [{"wall_seconds": wall, "cpu_seconds": cpu, "process_id": 4711,
                  "numbers": numbers(wall)} for wall, cpu in zip(walls, cpus)],
        "median_wall_seconds": median, "fastest_wall_seconds": min(walls),
        "slowest_wall_seconds": max(walls), "spread_percent": spread(walls),
        "cpu_spread_percent": spread(cpus),
        "verdict": "unsteady" if reasons else "not judged" if len(walls) == 1 else "steady",
        "reasons": reasons, "pendrox_number": math.floor(median + 0.5) * factor,
        "expected_pendrox_number": median * factor,
        "pendrox_number_range": [math.floor(min(walls)) * factor,
                                 math.ceil(max(walls)) * factor],
        "verified": verified, "fingerprint": 31566 if os_name == "Windows" else 992274595,
    }
    if not earlier:
        later_format(record, dict(MACHINE, **(machine or {})), steal or [0.0] * len(walls),
                     throttle or [0] * len(walls), checksum)
    record.update(changes)
    return record


def later_format(record, machine, steal, throttle, checksum):
    """The keys the earlier format lacked: the machine's state, per run its steal and throttle
    events, the program's checksum and the counting."""
    record["build"]["program_sha256"] = checksum
    record["machine_state"] = machine
    for run, seconds, events in zip(record["runs"], steal, throttle):
        run.update(steal_seconds=seconds, throttle_events=events)
    # The counting as the script works it out: the counting itself is held by the shared cases
    # (TheCountingCases) and by the cases of Counting.
    record["count_reasons"], record["counts"] = [], True
    record["count_reasons"] = [text for _, text in checked(record).count_reasons]
    record["counts"] = not record["count_reasons"]


def edited(record, **changes):
    """A copy of record with changes: a double underscore reaches into its objects
    (build__release_build) and its runs (runs__0__wall_seconds, counted from 0)."""
    record = copy.deepcopy(record)
    for path, value in changes.items():
        target, keys = record, path.split("__")
        for key in keys[:-1]:
            target = target[int(key)] if isinstance(target, list) else target[key]
        target[int(keys[-1]) if isinstance(target, list) else keys[-1]] = value
    return record


def steady(median, **fields):
    """A steady record of three runs around median seconds (spread 2 %)."""
    return make_record([median, median * 0.99, median * 1.01], **fields)


BUSY_RUNS = dict(walls=[69.12, 70.94, 82.95], cpus=[22.3, 22.5, 22.4], reasons=[BUSY_REASON])


def read_records(folder, names=None):
    """{file name: record} of the .json files in folder (or of these names)."""
    names = names or sorted(name for name in os.listdir(folder) if name.endswith(".json"))
    records = {}
    for name in names:
        with open(os.path.join(folder, name), encoding="utf-8") as file:
            records[name] = json.load(file)
    return records


def readme_records():
    """The four records measured on the project's machine, of the earlier format (see
    tests/data/records/README.txt)."""
    return read_records(RECORDS, ["quiet.json", "linux3.json", "busy.json", "windows3.json"])


def hand_made_records():
    """A dozen records as organisers might receive them, and one broken file: a machine group
    with one record out of line, an ARM board, an emulated and an unverified run, a changed
    number, a record rewritten whole, a wrong type and markup in a processor name."""
    busy = make_record(**BUSY_RUNS)
    return {
        "a-anna.json": make_record([20.61, 20.32, 20.45]),
        "a-ben.json": make_record([20.12, 20.25, 20.05]),
        "a-chen.json": make_record([20.83, 20.71, 20.95]),
        "a-dara.json": make_record([23.95, 23.71, 24.02]),
        "a-anna-windows.json": make_record([19.42, 19.20, 19.37], os_name="Windows"),
        "b-emil.json": make_record([24.31, 24.12, 24.46], model=I7),
        "b-fay.json": make_record([24.72, 24.55, 24.60], model=I7, verified=False),
        "arm-gus.json": make_record([97.4, 96.8, 97.1], model=ARM,
                                   architecture="aarch64"),
        "a-anna-arm.json": make_record(
            [151.2, 150.4, 150.9], model=RYZEN,
            architecture="aarch64", emulator="user-mode emulator (x86_64 processor)"),
        "busy-number.json": edited(busy, pendrox_number=264),
        "rewritten.json": edited(busy, median_wall_seconds=22.0, fastest_wall_seconds=21.9,
                                 slowest_wall_seconds=22.1, spread_percent=0.9,
                                 cpu_spread_percent=0.9, verdict="steady", reasons=[],
                                 pendrox_number=264, expected_pendrox_number=264.0,
                                 pendrox_number_range=[252, 276]),
        "null-median.json": edited(make_record([21.30, 21.12, 21.41], model=I7),
                                   median_wall_seconds=None),
        "markup.json": make_record([18.50, 18.42, 18.61], model=MARKUP),
        "b-laptop.json": make_record([26.10, 25.90, 26.02], model=I7, machine={
            "power_source": "battery", "governors": ["powersave"], "scaling_driver":
            "intel_pstate", "energy_preferences": ["power"], "power_saving": True}),
        "b-vm.json": edited(make_record([27.42, 25.01, 25.09], cpus=[25.61, 25.0, 25.08], model=I7,
                                        steal=[1.8, 0.0, 0.02], reasons=[
            "the first run was slower than the others (warm-up: 27.42 s against a median of "
            "25.05 s)", "a hypervisor took time (1.80 s of steal in run 1)"]),
            processor__hypervisor=True),
        "notes.json": "{ not json",
    }


def write_folder(folder, documents):
    for name, document in documents.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
            file.write(document if isinstance(document, str) else json.dumps(document, indent=2))


def run_script(*args, python=sys.executable, cwd=None):
    return subprocess.run([python, SCRIPT, *args], capture_output=True, text=True, check=False,
                          stdin=subprocess.DEVNULL, timeout=300, cwd=cwd)


def checked(document, name="r.json"):
    return pendrox_records.Record(name, document)


def problem_fields(document):
    return sorted(path for path, _ in checked(document).problems)


class RecordAgainstItsRuns(unittest.TestCase):
    """Each stated figure against the one its runs give, by the whole-second clock."""

    def test_figures_by_the_whole_second_clock(self):
        # (runs, factor's OS, median, number, range): the number is that of the median run, the
        # upper one at .5; the range runs from the fastest run's lower number to the slowest
        # run's upper one.
        cases = [
            ([22.4, 22.5, 22.6], "Linux", 22.5, 276, [264, 276]),
            ([22.49, 22.3, 22.6], "Linux", 22.49, 264, [264, 276]),
            ([24.0, 24.0, 24.0], "Linux", 24.0, 288, [288, 288]),
            ([23.0, 24.0], "Linux", 23.5, 288, [276, 288]),
            ([23.83, 24.2, 23.1], "Windows", 23.83, 312, [299, 325]),
            ([26.58], "Linux", 26.58, 324, [312, 324]),
        ]
        for walls, os_name, median, number, number_range in cases:
            with self.subTest(walls=walls, os=os_name):
                record = checked(make_record(walls, os_name=os_name))
                self.assertEqual(record.problems, [])
                self.assertAlmostEqual(record.figures.median, median)
                self.assertEqual(record.figures.number, number)
                self.assertEqual(record.figures.range, number_range)

    def test_run_numbers_and_their_chances(self):
        self.assertEqual(pendrox_records.run_numbers(22.25, 12), {264: 0.75, 276: 0.25})
        self.assertEqual(pendrox_records.run_numbers(24.0, 13), {312: 1.0})

    def test_stated_figures_that_disagree(self):
        busy = make_record(**BUSY_RUNS)
        quiet = steady(20.0)
        cases = [
            ("consistent busy record", busy, []),
            ("consistent steady record", quiet, []),
            ("a changed number", edited(busy, pendrox_number=264), ["pendrox_number"]),
            ("a number one step off", edited(quiet, pendrox_number=252), ["pendrox_number"]),
            ("a rewritten median", edited(busy, median_wall_seconds=22.0),
             ["median_wall_seconds"]),
            ("rewritten whole but for the runs", hand_made_records()["rewritten.json"],
             ["count_reasons", "counts", "expected_pendrox_number", "fastest_wall_seconds",
              "median_wall_seconds", "pendrox_number", "pendrox_number_range", "reasons",
              "slowest_wall_seconds", "spread_percent"]),
            ("a narrower range", edited(busy, pendrox_number_range=[840, 984]),
             ["pendrox_number_range"]),
            ("a smaller spread", edited(quiet, spread_percent=0.5), ["spread_percent"]),
            ("a smaller CPU spread", edited(busy, cpu_spread_percent=0.5),
             ["cpu_spread_percent"]),
            ("an expected number", edited(quiet, expected_pendrox_number=200.0),
             ["expected_pendrox_number"]),
            ("a run's chances", edited(quiet, runs__1__numbers=[
                {"number": 228, "chance": 0.8}, {"number": 240, "chance": 0.2}]),
             ["runs[2].numbers"]),
            ("a run without numbers", edited(quiet, runs__0__numbers="many"),
             ["runs[1].numbers"]),
            ("a slower run, figures left", edited(quiet, runs__2__wall_seconds=20.3),
             ["runs[3].numbers", "slowest_wall_seconds", "spread_percent"]),
            ("the factor of the other OS", edited(quiet, factor=13), ["factor"]),
            ("fewer runs than requested, verified", edited(quiet, runs_requested=5),
             ["runs_requested"]),
            ("fewer runs than requested, unverified",
             steady(20.0, runs_requested=5, verified=False), []),
            ("more runs than requested, verified", edited(quiet, runs_requested=2),
             ["runs_requested"]),
            ("more runs than requested, unverified",
             steady(20.0, runs_requested=2, verified=False), ["runs_requested"]),
            ("verified on another instance", edited(quiet, instance="dense100.ttp"),
             ["instance"]),
            ("verified against the other reference", edited(quiet, reference="Microsoft C "
                                                            "runtime"), ["reference"]),
            ("macOS: the Linux work's factor", steady(20.0, os_name="macOS"), []),
            ("macOS with the Windows factor", edited(steady(20.0, os_name="macOS"), factor=13),
             ["factor"]),
            ("macOS against the Microsoft reference", edited(
                steady(20.0, os_name="macOS"), reference="Microsoft C runtime"), ["reference"]),
        ]
        for description, document, fields in cases:
            with self.subTest(description):
                self.assertEqual(problem_fields(document), fields)

    def test_figures_rounded_to_hundredths_pass(self):
        # Runs of 22.4996, 22.8049 and 22.2051 s written to hundredths: the median reads 22.50,
        # whose number would be 276, but the record's 264 is right for 22.4996.
        walls = [22.4996, 22.8049, 22.2051]
        cpus = [22.4, 22.5, 22.45]
        exact = make_record(walls, cpus)
        rounded = make_record([round(wall, 2) for wall in walls], cpus)
        for key in ("spread_percent", "cpu_spread_percent", "expected_pendrox_number",
                    "pendrox_number", "pendrox_number_range"):
            rounded[key] = exact[key]
        for run, exact_run in zip(rounded["runs"], exact["runs"]):
            run["numbers"] = [dict(entry, chance=round(entry["chance"], 2))
                              for entry in exact_run["numbers"]]
        self.assertEqual(rounded["pendrox_number"], 264)
        self.assertEqual(problem_fields(rounded), [])

    def test_reasons_and_verdict(self):
        busy = make_record(**BUSY_RUNS)
        quiet = steady(20.0)
        quiet5 = readme_records()["quiet.json"]
        earlier = make_record([20.0, 19.8, 20.2], earlier=True)
        warm_up = make_record([22.0, 20.0, 20.1], cpus=[20.5, 19.99, 20.09], reasons=[
            "the first run was slower than the others (warm-up: 22.00 s against a median of "
            "20.05 s)"])
        spread = make_record([20.0, 21.5, 20.6], cpus=[20.0, 20.1, 20.05], reasons=[
            filled("reason_spread", percent="7.3", limit=f"{RULES['steady_spread_percent']:.0f}")])
        cases = [
            ("a busy record made steady", edited(busy, reasons=[], verdict="steady"),
             ["count_reasons", "counts", "reasons"]),
            ("a warm-up dropped", edited(quiet5, reasons=quiet5["reasons"][:1]), ["reasons"]),
            ("a steady verdict with reasons", edited(busy, verdict="steady"),
             ["count_reasons", "counts", "verdict"]),
            ("a steady record called unsteady", edited(quiet, verdict="unsteady"),
             ["count_reasons", "counts", "verdict"]),
            ("a reason the runs do not show", edited(quiet, verdict="unsteady",
                                                     reasons=[BUSY_REASON]),
             ["count_reasons", "counts", "reasons"]),
            ("one run judged steady", edited(make_record([20.3]), verdict="steady"),
             ["verdict"]),
            ("one run, not judged", make_record([20.3]), []),
            ("warm-up", warm_up, []),
            ("warm-up dropped", edited(warm_up, verdict="steady", reasons=[]),
             ["count_reasons", "counts", "reasons"]),
            ("spread", spread, []),
            ("spread dropped", edited(spread, verdict="steady", reasons=[]),
             ["count_reasons", "counts", "reasons"]),
            ("spread on the limit", make_record(
                [20.0, 20.0 * (1 + RULES["steady_spread_percent"] / 100), 20.0],
                cpus=[20.0, 20.02, 20.0]), []),
            ("earlier: a debug build without its reason", edited(earlier, build=dict(
                earlier["build"], release_build=False)), ["reasons"]),
            ("earlier: a debug build with it", make_record(
                [20.0, 20.1, 20.2], release=False, reasons=[NOT_RELEASE], earlier=True), []),
            ("earlier: an emulator without its reason", edited(earlier, platform=dict(
                earlier["platform"], emulator="Wine 8.0")), ["reasons"]),
            ("a debug build with the earlier reason", make_record(
                [20.0, 20.1, 20.2], release=False, verdict="unsteady", reasons=[NOT_RELEASE]),
             ["reasons"]),
        ]
        for description, document, fields in cases:
            with self.subTest(description):
                self.assertEqual(problem_fields(document), fields)

    def test_wrong_types_are_named_and_read_around(self):
        quiet = steady(20.0)
        cases = [
            ("a null median", edited(quiet, median_wall_seconds=None), ["median_wall_seconds"]),
            ("processor null", edited(quiet, processor=None), ["processor"]),
            ("a number as a string", edited(quiet, pendrox_number="240"), ["pendrox_number"]),
            ("a number as true", edited(quiet, pendrox_number=True), ["pendrox_number"]),
            ("a range of one", edited(quiet, pendrox_number_range=[228]),
             ["pendrox_number_range"]),
            ("release as a string", edited(quiet, build__release_build="yes"),
             ["build.release_build"]),
            ("a field missing", {k: v for k, v in quiet.items() if k != "spread_percent"},
             ["spread_percent"]),
            ("reasons not strings", edited(quiet, reasons=[1, 2]), ["reasons"]),
        ]
        for description, document, fields in cases:
            with self.subTest(description):
                record = checked(document)
                self.assertEqual(sorted(path for path, _ in record.problems), fields)
                self.assertIn("E", record.marks())
                self.assertFalse(record.counts())
                self.assertEqual(record.figures.number, 240)
        self.assertEqual(checked(edited(quiet, processor=None)).model, "unknown")

    def test_every_field_of_any_type_is_read_around(self):
        # Each field, and each figure of a run, replaced by each kind of JSON value: the field
        # is named (or the file left out, for the runs) and the table is still made.
        quiet = steady(20.0)
        values = [None, True, "20", [], [1, 2], {}, -1, 0, 10**400, 1e300, math.nan]
        paths = [path.replace(".", "__") for path in FIELDS if path not in ("program", "runs")
                 and "[]" not in path] + [
            "runs__0__wall_seconds", "runs__1__cpu_seconds", "runs__2__numbers", "runs__0",
            "runs__1__process_id"]
        records = []
        for path in paths:
            for value in values:
                with self.subTest(path=path, value=value):
                    try:
                        record = checked(edited(quiet, **{path: value}))
                    except pendrox_records.NotARecord:
                        self.assertTrue(path.startswith("runs"))
                        continue
                    records.append(record)
        self.assertGreater(len(records), len(values) * len(pendrox_records.FIELDS) // 2)
        with contextlib.redirect_stdout(io.StringIO()) as output:
            pendrox_records.print_report(pendrox_records.Report("records", records, []))
        self.assertIn("edited or inconsistent", output.getvalue())

    def test_a_run_key_missing_or_of_a_wrong_type(self):
        quiet = steady(20.0)
        del quiet["runs"][1]["process_id"]
        self.assertEqual(checked(edited(quiet, runs__2__process_id="4711")).problems, [
            ("runs[2].process_id", "missing"),
            ("runs[3].process_id", '"4711", not an integer')])

    def test_files_that_are_no_record(self):
        quiet = steady(20.0)
        cases = [
            ("an array", [quiet], "not a JSON object"),
            ("another program", edited(quiet, program="other"), '"program"'),
            ("no runs", edited(quiet, runs=[]), "runs"),
            ("runs null", edited(quiet, runs=None), "runs"),
            ("a run as a number", edited(quiet, runs=[20.0]), "run 1"),
            ("a run without CPU seconds", edited(quiet, runs=[{"wall_seconds": 20.0}]),
             "run 1: cpu_seconds"),
            ("a negative time", edited(quiet, runs__2__wall_seconds=-1), "run 3: wall_seconds"),
            ("an infinite time", edited(quiet, runs__0__wall_seconds=math.inf),
             "run 1: wall_seconds"),
        ]
        for description, document, why in cases:
            with self.subTest(description):
                with self.assertRaises(pendrox_records.NotARecord) as raised:
                    checked(document)
                self.assertIn(why, str(raised.exception))


STEAL_REASON = "a hypervisor took time (1.90 s of steal in run 1)"
SPEED_REASON = "the processor's speed changed between runs (CPU seconds spread by 9.5%)"
UNSTEADY_CPUS = dict(walls=[22.0, 20.0, 20.1], cpus=[21.99, 19.99, 20.09])
WARM_UP_REASON = ("the first run was slower than the others (warm-up: 22.00 s against a median "
                  "of 20.05 s)")


class Counting(unittest.TestCase):
    """Whether a record counts, apart from whether its runs agreed, and the machine's state."""

    def test_verdict_and_counting(self):
        # (description, record, fields in question, marks, the script's count reasons)
        unsteady = dict(UNSTEADY_CPUS, reasons=[SPEED_REASON, WARM_UP_REASON])
        cases = [
            ("steady, counts", steady(20.0), [], "", []),
            ("steady but on battery", steady(20.0, machine={"power_source": "battery"}), [],
             "B", ["on battery power"]),
            ("steady, powersave", steady(20.0, machine={"governors": ["powersave"],
                                                        "power_saving": True}), [], "L",
             ["a power-saving frequency policy (powersave)"]),
            ("steady, Power saver plan", steady(20.0, os_name="Windows", machine={
                "governors": None, "scaling_driver": None, "boost": None,
                "power_plan": "Power saver", "power_saving": True}), [], "L",
             ["a power-saving power plan (Power saver)"]),
            ("a plan's reason for a policy", edited(steady(20.0, machine={
                "governors": ["powersave"], "power_saving": True}), count_reasons=[
                    "a power-saving power plan (Power saver)"]), ["count_reasons"], "EL",
             ["a power-saving frequency policy (powersave)"]),
            ("steady under an emulator", steady(20.0, emulator="Wine 8.0"), [], "M",
             ["run under an emulator (Wine 8.0)"]),
            ("steady, not known whether an emulator ran it (macOS: proc_translated failed)",
             steady(20.0, os_name="macOS", emulator="unknown"), [], "M",
             ["not known whether an emulator ran it"]),
            ("unsteady from steal", make_record(
                **dict(unsteady, reasons=unsteady["reasons"] + [STEAL_REASON]),
                steal=[1.9, 0.0, 0.0]), [], "S", ["unsteady"]),
            ("steal named without steal", make_record(
                **dict(unsteady, reasons=unsteady["reasons"] + [STEAL_REASON])), ["reasons"],
             "ES", ["unsteady"]),
            ("throttled, not said", make_record(**unsteady, throttle=[0, 3, 0]), ["reasons"],
             "ES", ["unsteady"]),
            ("throttled, said", make_record(**dict(unsteady, reasons=unsteady["reasons"] + [
                "the processor was throttled for heat (3 events in run 2)"]),
                throttle=[0, 3, 0]), [], "S", ["unsteady"]),
            ("throttled but steady", steady(20.0, throttle=[0, 3, 0]), [], "", []),
            ("busy before, not said", make_record(**unsteady, machine={
                "busy_percent_before_runs": 35.0}), ["reasons"], "ES", ["unsteady"]),
            ("busy before, said", make_record(**dict(unsteady, reasons=unsteady["reasons"] + [
                "other programs were busy before the runs (35% of the processor)"]),
                machine={"busy_percent_before_runs": 35.0}), [], "S", ["unsteady"]),
            ("not judged", make_record([20.3]), [], "S", ["not judged (one run)"]),
            ("earlier format, steady under Wine", make_record(
                [20.0, 19.9, 20.1], emulator="Wine 8.0", earlier=True, reasons=[
                    "run under an emulator (Wine 8.0): its number does not count"]), [], "FM",
             ["run under an emulator (Wine 8.0)"]),
            ("earlier format, steady", steady(20.0, earlier=True), [], "F", []),
            ("battery dropped from the reasons", edited(
                steady(20.0, machine={"power_source": "battery"}), count_reasons=[],
                counts=True), ["count_reasons", "counts"], "EB", ["on battery power"]),
            ("counts made true", edited(steady(20.0, verified=False), counts=True), ["counts"],
             "EU", ["not verified against the reference"]),
            ("a reason that the record does not show", edited(
                steady(20.0), count_reasons=["on battery power"], counts=False),
             ["count_reasons", "counts"], "E", []),
            ("the counts missing", {k: v for k, v in steady(20.0).items() if k != "counts"},
             ["counts"], "E", []),
            ("the machine state missing", {k: v for k, v in steady(20.0).items()
                                           if k != "machine_state"}, ["machine_state"], "E", []),
        ]
        for description, document, fields, marks, reasons in cases:
            with self.subTest(description):
                record = checked(document)
                self.assertEqual(sorted(path for path, _ in record.problems), fields)
                self.assertEqual(record.marks(), marks)
                self.assertEqual([text for _, text in record.count_reasons], reasons)
                self.assertEqual(record.counts(), not fields and not reasons)

    def test_state_column(self):
        # A machine that was read and found fine shows "-"; one nothing could be read of (a root
        # without /proc and /sys) "unknown"; one whose power source and policy could not be read
        # (a virtual machine, a desktop without them in /sys) says so beside what was read.
        nothing = {key: None for key in MACHINE}
        cases = [
            ("read and fine", steady(20.0), "-"),
            ("first format", steady(20.0, earlier=True), "not recorded"),
            ("everything that slows", steady(20.0, machine={
                "power_source": "battery", "power_saving": True,
                "busy_percent_before_runs": 35.2}, steal=[0.25, 0.0, 0.17], throttle=[1, 0, 2]),
             "battery, power saving, throttled 3, steal 0.42 s, busy 35% before"),
            ("nothing read", steady(20.0, machine=nothing, steal=[None] * 3, throttle=[None] * 3),
             "unknown"),
            ("only the busy share read", steady(20.0, machine=dict(
                nothing, busy_percent_before_runs=2.0), steal=[None] * 3, throttle=[None] * 3),
             "power unknown"),
            ("a virtual machine", steady(20.0, machine=dict(nothing, busy_percent_before_runs=35.0),
                                         steal=[0.3, 0.0, 0.0], throttle=[None] * 3),
             "power unknown, steal 0.30 s, busy 35% before"),
            ("the source only", steady(20.0, machine={"power_source": None}),
             "power source unknown"),
            ("the policy only", steady(20.0, machine={"power_saving": None}),
             "power policy unknown"),
        ]
        for description, document, text in cases:
            with self.subTest(description):
                self.assertEqual(pendrox_records.Row(checked(document)).state, text)

    def test_the_vm_column(self):
        # Whether the processor ran under a hypervisor, in the text and on the page alike; a
        # hypervisor of a wrong type is a problem of the record, and unknown.
        cases = [("a virtual machine", True, "yes", []), ("the machine itself", False, "no", []),
                 ("could not tell", None, "?", []),
                 ("a text", "yes", "?", ["processor.hypervisor"])]
        for description, hypervisor, shown, problems in cases:
            with self.subTest(description):
                record = checked(edited(steady(20.0), processor__hypervisor=hypervisor))
                self.assertEqual(problem_fields(edited(steady(20.0),
                                                       processor__hypervisor=hypervisor)), problems)
                row = pendrox_records.Row(record)
                self.assertEqual(row.vm, shown)
                heading, line = pendrox_records.text_table([row])
                self.assertEqual(line[heading.index(" VM ") + 1:].split()[0], shown)
                page = pendrox_records.page(pendrox_records.Report("records", [record], []), "")
                headings = re.findall(r"<th>([^<]*)</th>", page)
                cells = re.findall(r"<td[^>]*>(.*?)</td>", pendrox_records.html_row(row))
                self.assertEqual(len(cells), len(headings))
                self.assertEqual(cells[headings.index("VM")], shown)

    def test_sums(self):
        with tempfile.TemporaryDirectory() as folder:
            records = os.path.join(folder, "records")
            os.makedirs(records)
            write_folder(records, {
                "published.json": steady(20.0), "rebuilt.json": steady(20.1, checksum=REBUILT),
                "unknown.json": steady(20.2, checksum=None), "old.json": steady(20.0,
                                                                                earlier=True)})
            sums = os.path.join(folder, "PROGRAMS.SHA256SUMS")
            with open(sums, "w", encoding="utf-8") as file:
                file.write(f"{PUBLISHED.upper()}  pendrox-trace\n{'b' * 64} *pendrox.exe\n")
            result = run_script("--sums", sums, records)
            self.assertEqual(result.returncode, 0, result.stderr)
            marks = {}
            for line in result.stdout.splitlines()[1:5]:
                words = line.split()
                name = next(word for word in words if word.endswith(".json"))
                marks[name] = "" if words[0] == name else words[0]
            self.assertEqual(marks, {"published.json": "", "rebuilt.json": "P",
                                     "unknown.json": "P", "old.json": "FP"})
            self.assertIn(f"  rebuilt.json: not a published program (its checksum is not in "
                          f"{sums})\n", result.stdout)
            # A record that names no checksum (its program could not read its own file, or of
            # the first format, which had none) is not said to have one.
            for name in ("unknown.json", "old.json"):
                self.assertIn(f"  {name}: {RULES['sums_no_checksum']}\n", result.stdout)
            self.assertNotIn("P ", run_script(records).stdout.split("marks:")[0])
            with open(sums, "a", encoding="utf-8") as file:
                file.write("not a checksum\n")
            broken = run_script("--sums", sums, records)
            self.assertEqual((broken.returncode, broken.stdout), (1, ""))
            self.assertIn(f"cannot read the checksums '{sums}' (line 3 is not a checksum and a "
                          "file name)", broken.stderr)


COUNTING_CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data",
                              "counting_cases.json")


def counting_cases():
    """The table of the counting's cases that the C++ tests read too (RecordRules)."""
    with open(COUNTING_CASES, encoding="utf-8") as file:
        return json.load(file)


def counting_case_record(table, case):
    """The record of a counting case: the one of tests/data/records it names, or one of its
    figures over the table's defaults, stating the counting that the case gives."""
    if "record" in case:
        return read_records(RECORDS, [case["record"]])[case["record"]]
    runs = case.get("runs", table["runs"])
    document = make_record([wall for wall, _ in runs], [cpu for _, cpu in runs],
                           verified=case.get("verified", True), release=case.get("release", True),
                           emulator=case.get("emulator"), reasons=case["reasons"],
                           earlier=case["format"] == 1,
                           machine=dict(table["machine_state"], **case.get("machine_state", {})),
                           steal=case.get("steal"), throttle=case.get("throttle"))
    if case["format"] > 1:
        document.update(count_reasons=case["count_reasons"], counts=not case["count_reasons"])
    return document


class TheCountingCases(unittest.TestCase):
    """The counting's cases of tests/data/counting_cases.json, which pendrox-trace's tests read
    too (RecordRules.TheCountingCasesHoldForTheProgram): each record's counting and marks as the
    script works them out, by the rules of the record's format."""

    def test_each_case(self):
        table = counting_cases()
        for case in table["cases"]:
            with self.subTest(case["name"]):
                document = counting_case_record(table, case)
                self.assertEqual(document["verdict"], case.get("verdict", document["verdict"]))
                record = checked(document, case.get("record", "case.json"))
                made = MADE_UNDER if "record" in case else ""
                self.assertEqual(record.problems, [], made)
                if "record" in case:
                    self.assertEqual(record.format, case["format"], "a real record of the format "
                                     "it was made in: a key's format in record_fields.txt moved")
                self.assertEqual([text for _, text in record.count_reasons],
                                 case["count_reasons"], made)
                self.assertEqual(record.marks(), case["marks"], made)
                self.assertEqual(record.counts(), not case["count_reasons"])

    def test_each_counting_rule_holds_in_a_case(self):
        given = {pendrox_records.count_reason_kind(reason) for case in counting_cases()["cases"]
                 for reason in case["count_reasons"]}
        for counting in pendrox_records.COUNT_RULES:
            if not counting.script_only:
                with self.subTest(counting.name):
                    self.assertIn(counting.kind, given, "no case of counting_cases.json gives it")

    def test_a_rule_judges_only_the_records_of_its_format_and_later(self):
        # A rule added with the next format (here, in this process, with a mark Z of its own): the
        # records made before it keep their counting (the real made-busy.json was made 100 % busy
        # before its runs); a record of the new format that gives its reason is of that format and
        # does not count; given the format of the records made before it, the rule would judge
        # them, the real one among them.
        latest = pendrox_records.LATEST_FORMAT
        earlier = {**read_records(RECORDS, ["made-busy.json", "made-idle.json"]),
                   "busy.json": steady(20.0, machine={"busy_percent_before_runs": 45.0})}
        before = {name: checked(document, name).marks() for name, document in earlier.items()}
        made = checked(earlier["made-busy.json"]).format
        for description, since, marked in (
                ("added as the next format", latest + 1, {}),
                ("given the format of the earlier records", made,
                 {"made-busy.json", "busy.json"})):
            with self.subTest(description), rule_added(since):
                self.assertEqual({name: checked(document, name).marks()
                                  for name, document in earlier.items()},
                                 {name: ("E" if name in marked else "") + marks.replace("E", "") +
                                  ("Z" if name in marked else "") for name, marks in
                                  before.items()}, MADE_UNDER)
        with rule_added(latest + 1):
            said = edited(earlier["busy.json"], count_reasons=[ADDED_REASON.format(percent=45)])
            said["count_reasons"] = [text for _, text in checked(said).count_reasons]
            said["counts"] = False
            record = checked(said)
            self.assertEqual((record.format, record.problems), (latest + 1, []))
            self.assertIn("Z", record.marks())


ADDED_REASON = "the processor was found busy before the runs ({percent}%)"


@contextlib.contextmanager
def rule_added(since):
    """The script with one more counting rule, of the format since and the mark Z, before
    unsteady: a processor at least 30 % busy before the runs."""
    added = pendrox_records.CountRule("count_found_busy", f"Z {since} " + ADDED_REASON)
    rules = list(pendrox_records.COUNT_RULES)
    rules.insert(next(index for index, rule in enumerate(rules) if rule.name == "unsteady"), added)
    conditions = dict(pendrox_records.COUNT_CONDITIONS, found_busy=lambda count:
                      pendrox_records.when((count.state.busy_before or 0) >= 30,
                                           percent=f"{count.state.busy_before or 0:.0f}"))
    trace_rules = {rule.kind: rule for rule in rules if not rule.script_only}
    marks = dict(pendrox_records.MARKS, found_busy=("Z", "found busy"))
    with unittest.mock.patch.multiple(pendrox_records, COUNT_RULES=rules, MARKS=marks,
                                      COUNT_CONDITIONS=conditions,
                                      TRACE_COUNT_RULES=trace_rules):
        yield


class OutOfLine(unittest.TestCase):
    """The groups of the records that count, and the limit."""

    def compare(self, documents):
        records = [checked(document, f"{index}.json") for index, document in
                   enumerate(documents)]
        groups = pendrox_records.compare_groups(records)
        return records, groups

    def test_who_enters_a_group_and_who_is_out_of_line(self):
        # (description, records, index of the record in question, whether it is out of line)
        same = [steady(20.0), steady(20.1), steady(19.9)]
        cases = [
            ("too few records", [steady(20.0), steady(30.0)], 1, False),
            ("three, one far above", same[:2] + [steady(30.0)], 2, True),
            ("three, one far below", same[:2] + [steady(15.0)], 2, True),
            ("on the limit", [steady(20.0), steady(20.0), steady(22.0)], 2, False),
            ("past the limit", [steady(20.0), steady(20.0), steady(22.03)], 2, True),
            ("unverified, far", same + [steady(30.0, verified=False)], 3, False),
            ("unsteady, far", same + [edited(make_record(**BUSY_RUNS), model=RYZEN)], 3, False),
            ("emulated, far", same + [make_record([40.0, 40.1, 40.2], emulator="Wine 8.0")], 3,
             False),
            ("not a release build, far", same + [make_record(
                [40.0, 40.1, 40.2], release=False)], 3, False),
            ("edited, far", same + [edited(steady(30.0), pendrox_number=240)], 3, False),
            ("Windows beside Linux", same + [steady(30.0, os_name="Windows")], 3, False),
            ("macOS beside Linux, the same factor", same + [steady(30.0, os_name="macOS")], 3,
             False),
            ("ARM beside x86_64", same + [steady(30.0, architecture="aarch64")], 3, False),
            ("another model", same + [steady(30.0, model=I7)], 3, False),
            ("the model spaced apart", same[:2] + [steady(30.0, model=RYZEN.replace(" ", "  "))],
             2, True),
        ]
        for description, documents, index, out in cases:
            with self.subTest(description):
                records, _ = self.compare(documents)
                self.assertEqual(records[index].out_of_line is not None, out)
                self.assertEqual("O" in records[index].marks(), out)
                others = [r for i, r in enumerate(records) if i != index]
                self.assertTrue(all(r.out_of_line is None for r in others))

    def test_groups_and_distance(self):
        records, groups = self.compare(
            [steady(20.0), steady(20.4), steady(24.0), steady(30.0, os_name="Windows"),
             steady(31.0, os_name="Windows")])
        self.assertEqual([(group.key[1], len(group.records), group.compared) for group in groups],
                         [("Linux", 3, True), ("Windows", 2, False)])
        self.assertAlmostEqual(groups[0].median, 20.4)
        self.assertEqual(groups[0].number, 240)
        self.assertAlmostEqual(records[2].out_of_line, (24.0 - 20.4) / 20.4 * 100)
        self.assertIn("17.6% above its group's median of 20.40 s (number 288 against 240; "
                      "limit 10%)", pendrox_records.out_of_line_text(records[2]))


class TheListOfKeys(unittest.TestCase):
    """The record's keys come from tools/record_fields.txt, for the script and for this test."""

    def test_the_sample_records_follow_the_list(self):
        # The records of the first format hold every key of that format; the others every key.
        for name, document in {**readme_records(), **hand_made_records()}.items():
            if isinstance(document, dict) and name not in ("null-median.json",):
                with self.subTest(name):
                    self.assertEqual(key_paths(document), FIRST_FORMAT_KEYS
                                     if "counts" not in document else set(FIELDS))
                    self.assertEqual(checked(document).type_problems, [])

    def test_the_script_reads_the_list(self):
        self.assertIsNone(pendrox_records.FIELD_LIST_PROBLEM)
        self.assertEqual(pendrox_records.FIELD_KINDS, FIELDS)
        self.assertEqual(pendrox_records.FIELD_SINCE, SINCE)

    def test_every_key_the_script_reads_is_named_as_read(self):
        # The script reads a key by its path in one of these calls; each must be in KEYS_READ,
        # which the script holds against the list when it starts.
        with open(SCRIPT, encoding="utf-8") as file:
            source = file.read()
        read = set(re.findall(r'(?:value|values\[|check_\w+|kind_of|element_value\(\w+,)\(?'
                              r'\s*"([a-z_.\[\]]+)"', source))
        self.assertGreater(len(read), 15)
        self.assertEqual(read - set(pendrox_records.KEYS_READ), set())

    def script_with_list(self, folder, change):
        tools = os.path.join(folder, "tools")
        os.makedirs(tools)
        shutil.copy(SCRIPT, tools)
        shutil.copy(RULE_LIST, tools)
        with open(FIELD_LIST, encoding="utf-8") as file:
            text = change(file.read())
        if text is not None:
            with open(os.path.join(tools, "record_fields.txt"), "w", encoding="utf-8") as file:
                file.write(text)
        write_folder(folder, {"a.json": steady(20.0)})
        return subprocess.run([sys.executable, os.path.join(tools, "pendrox_records.py"),
                               folder], capture_output=True, text=True, check=False)

    def test_a_key_renamed_in_the_list_only_stops_the_script(self):
        # (change of the list, what the message names)
        cases = [
            ("spread_percent renamed", lambda text: text.replace(
                "\nspread_percent ", "\nspread_pct     "), "has no key spread_percent, "
             "which this script reads"),
            ("a run's key renamed", lambda text: text.replace(
                "runs[].wall_seconds ", "runs[].wall_time    "), "has no key "
             "runs[].wall_seconds"),
            ("an unknown type", lambda text: text + "extra   3  a date\n",
             f"(line {len(open(FIELD_LIST).readlines()) + 1}: extra   3  a date)"),
            ("no format", lambda text: text + "extra   integer\n",
             f"(line {len(open(FIELD_LIST).readlines()) + 1}: extra   integer)"),
            ("a key older than the key that holds it", lambda text: text + "machine_state.x  1  "
             "integer\n", f"(line {len(open(FIELD_LIST).readlines()) + 1}: machine_state.x  1  "
             "integer)"),
            ("no list", lambda text: None, "cannot read the record's keys from"),
        ]
        for description, change, message in cases:
            with self.subTest(description), tempfile.TemporaryDirectory() as folder:
                result = self.script_with_list(folder, change)
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(message, result.stderr)


def filled(name, **figures):
    """A rule's text with its figures put in."""
    text = RULES[name]
    for key, value in figures.items():
        text = text.replace("{" + key + "}", value)
    return text


def script_copy(folder, rules=None, fields=None):
    """The script in folder/tools beside the lists, each changed by its function (a text in, a
    text out) where one is given; its path."""
    tools = os.path.join(folder, "tools")
    os.makedirs(tools)
    shutil.copy(SCRIPT, tools)
    for source, change in ((RULE_LIST, rules), (FIELD_LIST, fields)):
        with open(source, encoding="utf-8") as file:
            text = file.read()
        with open(os.path.join(tools, os.path.basename(source)), "w", encoding="utf-8") as file:
            file.write(change(text) if change else text)
    return os.path.join(tools, "pendrox_records.py")


class TheRules(unittest.TestCase):
    """The verdict's and the counting's limits and texts come from tools/record_rules.txt, which
    pendrox-trace is built with: each limit is held here at its edge, as the file gives it."""

    def test_the_script_reads_the_rules(self):
        self.assertIsNone(pendrox_records.RULES_PROBLEM)
        self.assertEqual({name: value for name, value in pendrox_records.RULES.items()
                          if not name.startswith(("count_", "sums_", "mark_"))},
                         {name: value for name, value in RULES.items()
                          if not name.startswith(("count_", "sums_", "mark_"))})
        self.assertEqual([(f"{'sums' if rule.script_only else 'count'}_{rule.name}", rule.mark,
                           rule.since, rule.text) for rule in pendrox_records.COUNT_RULES],
                         [(*counting, RULES[counting[0]]) for counting in COUNTING_RULES])
        self.assertEqual(list(pendrox_records.MARKS.values()), MARKS)
        self.assertEqual(pendrox_records.STEADY_SPREAD_PERCENT, RULES["steady_spread_percent"])
        self.assertEqual(pendrox_records.OUT_OF_LINE_PERCENT, RULES["out_of_line_percent"])

    def test_each_limit_at_its_edge(self):
        # (description, record, fields in question): on the limit a condition does not hold,
        # past it it does, and a record that leaves out a reason its runs call for is edited.
        spread, busy = RULES["steady_spread_percent"], RULES["busy_percent"]
        share, before = RULES["steal_share_percent"], RULES["busy_before_runs_percent"]
        flat = [19.99] * 3

        def spread_runs(percent):
            return [20.0, 20.0 * (1 + percent / 100), 20.0]

        wide = filled("reason_spread", percent=f"{spread + 1:.1f}", limit=f"{spread:.0f}")
        busy_cpu = 20.0 / (1 + busy / 100)
        busy_reason = filled("reason_busy", runs="runs 1, 2, 3")
        speed = filled("reason_speed", percent=f"{spread + 1:.1f}")
        stolen = 20.0 * share / 100
        steal_reason = filled("reason_steal", seconds=f"{stolen + 0.05:.2f}", run="1")
        before_reason = filled("reason_busy_before", percent=f"{before + 1:.0f}")
        cases = [
            ("spread on the limit", make_record(spread_runs(spread), flat), []),
            ("spread past it", make_record(spread_runs(spread + 1), flat, reasons=[wide]), []),
            ("spread past it, unsaid", make_record(spread_runs(spread + 1), flat), ["reasons"]),
            ("busy on the limit", make_record([20.0] * 3, [busy_cpu] * 3), []),
            ("busy past it", make_record([20.0] * 3, [busy_cpu - 0.2] * 3,
                                         reasons=[busy_reason]), []),
            ("busy past it, unsaid", make_record([20.0] * 3, [busy_cpu - 0.2] * 3), ["reasons"]),
            ("CPU spread past the limit", make_record([20.0, 20.0, 20.0], spread_runs(spread + 1),
                                                      reasons=[speed]), []),
            ("steal past its share", make_record(spread_runs(spread + 1), flat, reasons=[
                wide, steal_reason], steal=[stolen + 0.05, 0.0, 0.0]), []),
            ("steal past its share, unsaid", make_record(
                spread_runs(spread + 1), flat, reasons=[wide], steal=[stolen + 0.05, 0.0, 0.0]),
             ["reasons"]),
            ("steal below its share, said", make_record(spread_runs(spread + 1), flat, reasons=[
                wide, filled("reason_steal", seconds=f"{stolen - 0.05:.2f}", run="1")],
                steal=[stolen - 0.05, 0.0, 0.0]), ["reasons"]),
            ("busy before past the limit", make_record(spread_runs(spread + 1), flat, reasons=[
                wide, before_reason], machine={"busy_percent_before_runs": before + 1}), []),
            ("busy before on the limit, said", make_record(spread_runs(spread + 1), flat, reasons=[
                wide, filled("reason_busy_before", percent=f"{before:.0f}")],
                machine={"busy_percent_before_runs": before}), ["reasons"]),
        ]
        for description, document, fields in cases:
            with self.subTest(description):
                self.assertEqual(problem_fields(document), fields)

    def test_the_count_reasons_are_the_rules_texts(self):
        record = checked(make_record([20.3], verified=False, release=False, emulator="Wine 8.0",
                                     machine={"power_source": "battery", "power_saving": True,
                                              "governors": ["powersave"]}))
        self.assertEqual([text for _, text in record.count_reasons], [
            RULES["count_not_verified"], RULES["count_not_release"],
            filled("count_emulator", emulator="Wine 8.0"), RULES["count_battery"],
            filled("count_power_policy", policy="powersave"), RULES["count_not_judged"]])
        self.assertEqual(record.problems, [])

    def test_the_guide_lists_each_counting_rule(self):
        # The table of docs/organisers.md's "Which records count": a row for each counting rule,
        # its reasons quoted in its first cell, and no row for a rule the file does not have.
        with open(GUIDE, encoding="utf-8") as file:
            guide = file.read()
        part = guide[guide.index("\n## Which records count\n"):]
        part = part[:part.index("\n## ", 1)]
        listed = {pendrox_records.kind_of_text(reason) for line in part.splitlines()
                  if line.startswith("| `") for reason in re.findall(r"`([^`]+)`",
                                                                     line.split(" | ")[0])}
        self.assertEqual(listed, {rule.kind for rule in pendrox_records.COUNT_RULES})

    def test_a_rule_missing_or_of_the_wrong_kind_stops_the_script(self):
        cases = [
            ("a limit missing", lambda text: text.replace("\nsteady_spread_percent ", "\n#"),
             "has no rule steady_spread_percent, which this script reads"),
            ("a text for a limit", lambda text: text.replace(
                "\nbusy_percent                 10", "\nbusy_percent                 ten"),
             "has a rule of the wrong kind: busy_percent"),
            ("a line without a value", lambda text: text + "lonely\n", "(line "),
        ]
        for description, change, message in cases:
            with self.subTest(description), tempfile.TemporaryDirectory() as folder:
                script = script_copy(folder, rules=change)
                write_folder(folder, {"a.json": steady(20.0)})
                result = subprocess.run([sys.executable, script, folder], capture_output=True,
                                        text=True, check=False)
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(message, result.stderr)


class RecordFormats(unittest.TestCase):
    """A record is read by its format: what the pendrox-trace that wrote it did not write yet is
    not missing, and what it wrote is."""

    def test_the_real_records_read_without_e(self):
        for name, document in read_records(RECORDS).items():
            with self.subTest(name):
                record = checked(document, name)
                self.assertEqual(record.problems, [], MADE_UNDER)
                self.assertNotIn("E", record.marks())

    def test_each_key_of_a_real_records_format_is_demanded_of_it(self):
        # A key taken out of a real record marks it, naming the key: the format that
        # record_fields.txt gives each key is the one the real records were made in (a key said to
        # come a format later would not be missed in them).
        for name in ("made-idle.json", "quiet.json"):
            document = read_records(RECORDS, [name])[name]
            for path in sorted(key_paths(document)):
                if path in ("program", "runs") or path.startswith("runs[].numbers[]") or \
                        path in ("runs[].wall_seconds", "runs[].cpu_seconds"):
                    continue  # without them the file is no record, or the figures say it
                with self.subTest(name=name, key=path):
                    lacking = copy.deepcopy(document)
                    target, keys = lacking, path.split(".")
                    for key in keys[:-1]:
                        target = target[key.removesuffix("[]")]
                        target = target[0] if isinstance(target, list) else target
                    del target[keys[-1]]
                    self.assertIn(path.replace("runs[]", "runs[1]"),
                                  [problem for problem, _ in checked(lacking, name).problems])

    def test_formats_of_the_records(self):
        self.assertEqual(pendrox_records.format_of(readme_records()["quiet.json"]), 1)
        self.assertEqual(pendrox_records.format_of(steady(20.0)), max(SINCE.values()))
        self.assertEqual(pendrox_records.format_of(steady(20.0, earlier=True)), 1)

    def test_a_key_of_a_later_format_is_missing_only_from_later_records(self):
        # A key added as the next format: the records written before it read as they did; one
        # that holds it is of that format and must hold every other key. Added as the latest
        # format, the key would mark every record of that format, the real ones of it included
        # (a real record of an earlier format does not lack it).
        latest = max(SINCE.values())
        real = read_records(RECORDS)
        of_the_latest = {name for name, document in real.items()
                         if max(pendrox_records.format_of(document), pendrox_records.stated_format(
                             document.get("count_reasons"))) == latest}
        newer = edited(steady(20.0), build=dict(steady(20.0)["build"], added_key="x"))
        cases = [
            ("added as the next format", latest + 1, {**real, "newer.json": newer}, set()),
            ("newer, lacking a key", latest + 1, {**real, "newer-lacking.json": {
                key: value for key, value in newer.items() if key != "count_reasons"}},
             {"newer-lacking.json"}),
            ("added as the latest format", latest, real, of_the_latest),
        ]
        for description, since, documents, marked in cases:
            with self.subTest(description), tempfile.TemporaryDirectory() as folder:
                script = script_copy(folder, fields=lambda text: text + (
                    f"build.added_key  {since}  string\n"))
                records = os.path.join(folder, "records")
                os.makedirs(records)
                write_folder(records, documents)
                result = subprocess.run([sys.executable, script, records], capture_output=True,
                                        text=True, check=False)
                self.assertEqual(result.returncode, 0, result.stderr)
                edited_rows = {word for line in result.stdout.split("marks:")[0].splitlines()[1:]
                               if line.split()[0].startswith("E")
                               for word in line.split() if word.endswith(".json")}
                self.assertEqual(edited_rows, marked, result.stdout + MADE_UNDER)

    def test_a_later_records_run_without_a_key_of_its_format(self):
        quiet = steady(20.0)
        del quiet["runs"][1]["steal_seconds"]
        del quiet["runs"][2]["throttle_events"]
        record = checked(quiet)
        self.assertEqual(record.problems, [("runs[2].steal_seconds", "missing"),
                                           ("runs[3].throttle_events", "missing")])
        self.assertIn("E", record.marks())

    def test_the_first_formats_counting_from_what_it_holds(self):
        # (description, record, marks, count reasons)
        cases = [
            ("unverified", steady(20.0, earlier=True, verified=False), "FU",
             [RULES["count_not_verified"]]),
            ("not a release build", make_record([20.0, 20.1, 20.2], release=False, reasons=[
                NOT_RELEASE], earlier=True), "FR", [RULES["count_not_release"]]),
            ("one run", make_record([20.3], earlier=True), "FS", [RULES["count_not_judged"]]),
            ("steady and verified", steady(20.0, earlier=True), "F", []),
        ]
        for description, document, marks, reasons in cases:
            with self.subTest(description):
                record = checked(document)
                self.assertEqual(record.problems, [])
                self.assertEqual(record.marks(), marks)
                self.assertEqual([text for _, text in record.count_reasons], reasons)
                self.assertEqual(record.counts(), not reasons)


class RecordsTable(unittest.TestCase):
    """The script on a folder: the table, the lists below it, its errors."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        write_folder(self.folder.name, {**readme_records(), **hand_made_records()})

    def tearDown(self):
        self.folder.cleanup()

    def test_rows_by_platform_and_number_with_marks(self):
        result = run_script(self.folder.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0].split(), ["file", "OS", "arch", "emulator", "processor", "VM",
                                            "state", "runs", "median", "s", "spread", "%",
                                            "number"])
        rows = {}
        order = []
        for line in lines[1:]:
            if line.startswith("marks:"):
                break
            words = line.split()
            name = next(word for word in words if word.endswith(".json"))
            order.append(name)
            rows[name] = (words[0] if words[0] != name else "", words[-1])
        self.assertEqual(len(rows), 19)
        expected = {
            "a-anna.json": ("", "240"), "a-ben.json": ("", "240"),
            "a-chen.json": ("", "252"), "a-dara.json": ("O", "288"),
            "a-anna-windows.json": ("", "247"), "b-emil.json": ("", "288"),
            "b-fay.json": ("U", "300"), "arm-gus.json": ("", "1164"),
            "a-anna-arm.json": ("M", "1812"), "busy-number.json": ("ES", "852"),
            "rewritten.json": ("E", "852"), "null-median.json": ("E", "252"),
            "markup.json": ("", "228"), "b-laptop.json": ("BL", "312"),
            "b-vm.json": ("S", "300"), "quiet.json": ("FS", "324"),
            "linux3.json": ("FS", "324"), "busy.json": ("FS", "492"),
            "windows3.json": ("FSRM", "312"),
        }
        self.assertEqual(rows, expected)
        self.assertEqual(order[:3], ["arm-gus.json", "a-anna-arm.json", "markup.json"])
        self.assertEqual(order[-2:], ["a-anna-windows.json", "windows3.json"])
        self.assertIn("notes.json: not a pendrox-trace record, left out", result.stderr)
        self.assertIn("null-median.json: median_wall_seconds: null, not a number of seconds "
                      "(read without it, marked E)", result.stderr)

    def test_lists_below_the_table(self):
        output = run_script(self.folder.name).stdout
        self.assertIn("  busy-number.json: pendrox_number: 264, its runs give 852 (median "
                      "70.94 s)\n", output)
        self.assertIn("  rewritten.json: median_wall_seconds: 22.00, its runs give 70.94\n",
                      output)
        self.assertIn("  rewritten.json: reasons: its runs show 'other programs took the "
                      "processor', which it does not say\n", output)
        self.assertIn(f"  {RYZEN}, Linux x86_64: 4 records, median "
                      "20.64 s, number 252\n", output)
        self.assertIn(f"  {ARM}, Linux aarch64: 1 record, median 97.10 s, number 1164 (not "
                      "compared: 3 needed)\n", output)
        self.assertIn("out of line (more than 10% from the median of its group):\n"
                      "  a-dara.json: 23.95 s, 16.0% above its group's median of 20.64 s "
                      "(number 288 against 252; limit 10%)\n", output)

    def test_text_from_a_record_cannot_move_the_terminal(self):
        write_folder(self.folder.name, {"escape.json": steady(20.0, model="Evil\x1b[2J\nCPU")})
        output = run_script(self.folder.name).stdout
        self.assertNotIn("\x1b", output)
        self.assertIn("Evil\N{REPLACEMENT CHARACTER}[2J CPU", output)

    def test_a_record_with_a_byte_order_mark(self):
        # Windows editors and PowerShell's Out-File write UTF-8 with a byte-order mark.
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "bom.json"), "wb") as file:
                file.write(b"\xef\xbb\xbf" + json.dumps(steady(20.0)).encode())
            result = run_script(folder)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertRegex(result.stdout, r"\n  +bom\.json  .* 240\n")

    def test_errors(self):
        usage = run_script()
        self.assertEqual(usage.returncode, 2)
        self.assertIn("usage: pendrox_records.py [-h] [--html FILE] [--sums FILE] FOLDER",
                      usage.stderr)
        missing = run_script(os.path.join(self.folder.name, "missing"))
        self.assertEqual((missing.returncode, missing.stderr.strip()), (
            1, f"pendrox_records.py: no folder '{os.path.join(self.folder.name, 'missing')}'"))
        with tempfile.TemporaryDirectory() as empty:
            write_folder(empty, {"notes.json": "[]"})
            result = run_script("--html", os.path.join(empty, "page.html"), empty)
            if result.returncode != 2:  # with matplotlib: no page for no records
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"no records in '{empty}'", result.stderr)
                self.assertFalse(os.path.exists(os.path.join(empty, "page.html")))
            self.assertEqual(run_script(empty).returncode, 1)

    def test_page_test_skipped_when_chromium_cannot_start(self):
        # A chromium on the path that ends as Debian's wrapper does without /proc/cpuinfo.
        with tempfile.TemporaryDirectory() as bin_folder:
            fake = os.path.join(bin_folder, "chromium")
            with open(fake, "w", encoding="utf-8") as file:
                file.write("#!/bin/sh\necho 'cat: /proc/cpuinfo: No such file or directory' >&2\n"
                           "echo 'Please report it to the bug tracking system at ...' >&2\n"
                           "exit 1\n")
            os.chmod(fake, 0o755)
            result = subprocess.run(
                [sys.executable, os.path.abspath(__file__), "page"], capture_output=True,
                text=True, check=False, env=dict(os.environ, PATH=bin_folder + os.pathsep +
                                                 os.environ.get("PATH", "")))
        self.assertEqual(result.returncode, 77, result.stdout + result.stderr)
        self.assertIn(f"Chromium to start ({fake} ended with status 1: cat: /proc/cpuinfo: No "
                      "such file or directory)", result.stdout)

    def test_page_without_matplotlib(self):
        # The script run with matplotlib hidden from the import system.
        hide = ("import runpy, sys; sys.modules['matplotlib'] = None; sys.argv = sys.argv[1:]; "
                "runpy.run_path(sys.argv[0], run_name='__main__')")
        page = os.path.join(self.folder.name, "page.html")
        result = subprocess.run([sys.executable, "-c", hide, SCRIPT, "--html", page,
                                 self.folder.name], capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot import: install it (on Debian: apt-get install "
                      "python3-matplotlib", result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertFalse(os.path.exists(page))


class PageText(unittest.TestCase):
    """The page's text as the script writes it, without a picture and without a browser."""

    def page(self, documents, left_out=()):
        records = [checked(document, name) for name, document in documents.items()]
        return pendrox_records.page(pendrox_records.Report("records", records, list(left_out)),
                                    "")

    def test_the_content_security_policy(self):
        # The page's only defence against a record's text that escaping misses: no script runs
        # and nothing is loaded. The browser obeys the policy only from the head, before any
        # content.
        page = self.page({"a.json": steady(20.0)})
        head = page[:page.index("</head>")]
        policy = ('<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; '
                  'style-src \'unsafe-inline\'">')
        self.assertIn(policy, head)
        self.assertLess(head.index(policy), head.index("<style>"))

    def test_counts_in_the_summary(self):
        cases = [
            ("one record", {"a.json": steady(20.0)}, [], "1 record, 1 of which counts; 0 files"),
            ("two, one left out", {"a.json": steady(20.0), "b.json": steady(20.0, verified=False)},
             [("c.json", "not JSON")], "2 records, 1 of which counts; 1 file left out"),
            ("two that count", {"a.json": steady(20.0), "b.json": steady(20.1)}, [],
             "2 records, 2 of which count; 0 files"),
            ("none that counts", {"a.json": steady(20.0, verified=False)}, [],
             "1 record, 0 of which count; 0 files"),
        ]
        for description, documents, left_out, summary in cases:
            with self.subTest(description):
                self.assertIn(f"<p>{summary}", self.page(documents, left_out))

    def test_each_rows_style(self):
        # A row's class gives its look: the records that count, those that do not (grey), and
        # those edited or out of line (flagged).
        same = {f"{name}.json": steady(20.0 + index / 10) for index, name in enumerate("abc")}
        cases = [
            ("counts", steady(20.0), "counts"),
            ("unverified", steady(20.0, verified=False), "marked"),
            ("unsteady", make_record(**BUSY_RUNS), "marked"),
            ("on battery", steady(20.0, machine={"power_source": "battery"}), "marked"),
            ("first format, steady", steady(20.0, earlier=True), "counts"),
            ("edited", edited(steady(20.0), pendrox_number=12), "flagged"),
            ("out of line", steady(30.0), "flagged"),
        ]
        for description, document, kind in cases:
            with self.subTest(description):
                page = self.page({**same, "x.json": document})
                row = re.search(r'<tr class="(\w+)"><td class="marks">[^<]*</td><td>x\.json<',
                                page)
                self.assertIsNotNone(row, page)
                self.assertEqual(row.group(1), kind)


GUIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "organisers.md")


def page_sample():
    """The sample of the page and of the guide: the records of tests/data/records, those made by
    hand and one whose file name holds markup."""
    return {**read_records(RECORDS), **hand_made_records(),
            MARKUP_NAME: make_record([19.52, 19.60, 19.41], model=I7)}


def sums_sample():
    """Four records for --sums: a published program's, another program's, one of the first
    format and one whose program could not read its own file; and the sums file, of the
    published checksum."""
    return ({"anna.json": steady(20.0), "ben.json": steady(20.1, checksum=REBUILT),
             "chen.json": steady(20.2, earlier=True), "dan.json": steady(20.3, checksum=None)},
            f"{PUBLISHED}  pendrox-1.0.0-linux-x86_64/pendrox-trace\n")


def guide_samples():
    """[(arguments, the lines the guide shows)] of each sample of the script's output in the
    guide: an indented block whose first line is "$ ", the script's path and its arguments."""
    with open(GUIDE, encoding="utf-8") as file:
        lines = file.read().split("\n")
    samples = []
    for index, line in enumerate(lines):
        match = re.fullmatch(r"    \$ (?:python3 )?tools/pendrox_records\.py (.*)", line)
        if not match:
            continue
        shown = []
        for following in lines[index + 1:]:
            if following and not following.startswith("    "):
                break
            shown.append(following[4:])
        while shown and not shown[-1]:
            shown.pop()
        samples.append((match.group(1).split(), shown))
    return samples


def sample_output(arguments):
    """What the script prints for a sample's arguments, standard error first (it names the files
    left out while it reads them, before the table), as a terminal shows it."""
    with tempfile.TemporaryDirectory() as folder:
        if "--sums" in arguments:
            documents, sums = sums_sample()
            with open(os.path.join(folder, arguments[arguments.index("--sums") + 1]), "w",
                      encoding="utf-8") as file:
                file.write(sums)
        else:
            documents = page_sample()
        os.makedirs(os.path.join(folder, arguments[-1]))
        write_folder(os.path.join(folder, arguments[-1]), documents)
        result = run_script(*arguments, cwd=folder)
    return (result.stderr + result.stdout).rstrip("\n").split("\n")


class TheGuidesSamples(unittest.TestCase):
    """docs/organisers.md shows the script's output on the page's sample and on a sample for
    --sums: each as the script prints it now. After a change of the output,
    `python3 tests/pendrox_records_test.py samples` prints them to paste into the guide."""

    def test_each_sample_is_what_the_script_prints(self):
        samples = guide_samples()
        self.assertEqual(sorted(" ".join(arguments) for arguments, _ in samples),
                         ["--sums PROGRAMS.SHA256SUMS records", "records"])
        for arguments, shown in samples:
            with self.subTest(" ".join(arguments)):
                self.assertEqual(shown, sample_output(arguments),
                                 "the guide's sample differs from the script's output: run "
                                 "python3 tests/pendrox_records_test.py samples")


def print_samples():
    for arguments, _ in guide_samples():
        print(f"    $ tools/pendrox_records.py {' '.join(arguments)}")
        for line in sample_output(arguments):
            print(f"    {line}".rstrip())
        print()


def page_python():
    """A Python that can import matplotlib: this one, or Debian's (python3-matplotlib)."""
    for python in dict.fromkeys((sys.executable, "/usr/bin/python3")):
        if os.path.exists(python) and subprocess.run([python, "-c", "import matplotlib"],
                                                     capture_output=True,
                                                     check=False).returncode == 0:
            return python
    return None


CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"


def chromium(profile, *arguments):
    """Headless Chromium with a fresh profile and nothing that reaches the network."""
    return subprocess.run(
        [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", f"--user-data-dir={profile}", *arguments],
        capture_output=True, text=True, check=False, stdin=subprocess.DEVNULL, timeout=180)


def chromium_start_problem():
    """Why headless Chromium cannot open a blank page here, or None. Debian's chromium wrapper,
    for one, ends with status 1 where /proc is not mounted (in a chroot)."""
    if not os.path.exists(CHROMIUM):
        return "Chromium (apt-get install chromium)"
    with tempfile.TemporaryDirectory() as profile:
        try:
            started = chromium(profile, "--dump-dom", "about:blank")
        except (OSError, subprocess.TimeoutExpired) as error:
            return f"Chromium to start ({CHROMIUM}: {error})"
    if started.returncode == 0:
        return None
    # The first line that names a missing file is the cause (Debian's wrapper reads
    # /proc/cpuinfo before the browser starts); what the browser says after it, where to report a
    # crash, is not.
    said = [line.strip() for line in started.stderr.splitlines() if line.strip()]
    cause = next((line for line in said if "No such file or directory" in line),
                 said[0] if said else "")
    return (f"Chromium to start ({CHROMIUM} ended with status {started.returncode}"
            + (f": {cause}" if cause else "") + ")")


class Elements(html.parser.HTMLParser):
    """The elements of a document by tag, their attributes, and the text of its table cells and
    of its SVG text elements."""

    def __init__(self, document):
        super().__init__()
        self.tags = collections.Counter()
        self.attributes = []
        self.cells, self.svg_texts = [], []
        self.open = None
        self.feed(document)

    def handle_starttag(self, tag, attributes):
        self.tags[tag] += 1
        self.attributes += attributes
        if tag in ("td", "text"):
            self.open = (tag, [])

    def handle_endtag(self, tag):
        if self.open and tag == self.open[0]:
            (self.cells if tag == "td" else self.svg_texts).append("".join(self.open[1]))
            self.open = None

    def handle_data(self, data):
        if self.open:
            self.open[1].append(data)


# The same sample without markup: every character that markup needs replaced by a harmless one,
# so that texts keep their length, their wrapping and their place in the picture.
PLAIN = str.maketrans("<>&$\\/", "()+S||")
MARKUP_NAME = "<img src=x onerror=alert(3)>.json"


def picture_of(documents):
    """The page's picture of these records as matplotlib lays it out, and its axes."""
    records = [checked(document, name) for name, document in documents.items()]
    report = pendrox_records.Report("records", records, [])
    figure = pendrox_records.picture_figure(report.records, *pendrox_records.matplotlib_or_none())
    return figure, figure.axes[0]


class Picture(unittest.TestCase):
    """The page's picture, read from the figure before it is drawn: every record between ticks
    that lie across it, labels apart, and a legend of what is drawn."""

    def test_ticks_across_the_records(self):
        cases = [
            ("two of one machine between round numbers (180 to 192)",
             {"a.json": steady(15.5), "b.json": steady(15.4, model=I7)}),
            ("one real record under qemu (2148 to 2160)",
             read_records(RECORDS, ["made-qemu.json"])),
            ("one of whole seconds (240 to 240)", {"a.json": make_record([20.0, 20.0, 20.0])}),
            ("two real records of one machine", read_records(RECORDS,
                                                             ["made-idle.json", "made-busy.json"])),
            ("the page's sample, 228 to 2160", page_sample()),
        ]
        for description, documents in cases:
            with self.subTest(description):
                figure, axes = picture_of({name: document for name, document in
                                           documents.items() if not isinstance(document, str)})
                ranges = [document["pendrox_number_range"] for document in documents.values()
                          if not isinstance(document, str)]
                low, high = min(r[0] for r in ranges), max(r[1] for r in ranges)
                left, right = axes.get_xlim()
                ticks = [tick for tick in axes.get_xticks() if left <= tick <= right]
                across = [tick for tick in ticks if low / 1.05 <= tick <= high * 1.05]
                self.assertGreaterEqual(len(across), 2, f"ticks {ticks} for {low} to {high}")
                figure.draw_without_rendering()
                boxes = sorted((label.get_window_extent() for label in axes.get_xticklabels()
                                if label.get_text()), key=lambda box: box.x0)
                self.assertEqual(len(boxes), len(ticks))
                for before, after in zip(boxes, boxes[1:]):
                    self.assertLess(before.x1, after.x0, f"labels of {ticks} touch")

    def test_the_legend_names_only_what_is_drawn(self):
        styles = {key: look["label"] for key, look in pendrox_records.PLOT_STYLES.items()}
        median = "group median (dotted: \u00b110%)"
        of_a = {f"{name}.json": steady(20.0 + index / 10) for index, name in enumerate("abc")}
        cases = [
            ("one that counts, a group of one", {"a.json": steady(20.0)}, [styles["counts"]]),
            ("two real records that do not count", read_records(
                RECORDS, ["made-idle.json", "made-busy.json"]), [styles["other"]]),
            ("a compared group, one out of line and one edited",
             {**of_a, "d.json": steady(30.0), "e.json": edited(steady(20.0), pendrox_number=12)},
             [median, styles["counts"], styles["out"], styles["edited"]]),
        ]
        for description, documents, legend in cases:
            with self.subTest(description):
                _, axes = picture_of(documents)
                self.assertCountEqual(
                    [text.get_text() for text in axes.get_legend().get_texts()], legend)


class ReportPage(unittest.TestCase):
    """The page over the sample records, opened in headless Chromium."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.python = page_python()
        cls.names = []
        cls.doms = {}
        for variant in ("markup", "plain"):
            documents = page_sample()
            if variant == "plain":
                documents = {name.translate(PLAIN): (document if isinstance(document, str) else
                                                     edited(document, processor__model=document[
                                                         "processor"]["model"].translate(PLAIN)))
                             for name, document in documents.items()}
            folder = os.path.join(cls.work.name, variant)
            os.makedirs(os.path.join(folder, "records"))
            write_folder(os.path.join(folder, "records"), documents)
            page = os.path.join(cls.work.name, f"{variant}.html")
            result = run_script("--html", page, "records", python=cls.python, cwd=folder)
            assert result.returncode == 0, result.stderr
            dom = chromium(os.path.join(cls.work.name, f"profile-{variant}"), "--dump-dom",
                           "file://" + page)
            assert dom.returncode == 0, dom.stderr
            cls.doms[variant] = dom.stdout
            if variant == "markup":
                cls.names = sorted(documents)
                cls.page = page

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_screenshot(self):
        screenshot = os.path.join(self.work.name, "page.png")
        result = chromium(os.path.join(self.work.name, "profile-shot"), "--window-size=1280,1500",
                          f"--screenshot={screenshot}", "file://" + self.page)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(screenshot, "rb") as file:
            png = file.read()
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(int.from_bytes(png[16:20], "big"), 1280)
        self.assertGreater(len(png), 20000, "a blank page")
        keep = os.environ.get("PENDROX_RECORDS_KEEP")
        if keep:
            os.makedirs(keep, exist_ok=True)
            shutil.copytree(os.path.join(self.work.name, "markup", "records"),
                            os.path.join(keep, "records"), dirs_exist_ok=True)
            shutil.copy(self.page, os.path.join(keep, "page.html"))
            shutil.copy(screenshot, os.path.join(keep, "page.png"))

    def test_every_record_in_the_table(self):
        page = Elements(self.doms["markup"])
        records = [name for name in self.names if name != "notes.json"]
        self.assertEqual(page.tags["tr"], len(records) + 1)
        for name in records:
            self.assertIn(name, page.cells)
        self.assertIn("<li>notes.json: Expecting property name", self.doms["markup"])

    def test_markup_in_a_record_adds_no_element(self):
        marked, plain = Elements(self.doms["markup"]), Elements(self.doms["plain"])
        self.assertEqual(marked.tags, plain.tags)
        self.assertEqual(marked.tags["script"] + marked.tags["img"] + marked.tags["b"], 0)
        self.assertIn(MARKUP, marked.cells)
        self.assertIn(MARKUP_NAME, marked.cells)
        self.assertIn("<b>Fast</b> <img src=x onerror=alert(1)>", marked.svg_texts)
        self.assertIn("$\\alpha$ & <script>alert(2)</script> CPU...", marked.svg_texts)

    def test_nothing_is_loaded(self):
        page = Elements(self.doms["markup"])
        for name, value in page.attributes:
            self.assertNotEqual(name, "src")
            if name.endswith("href"):
                self.assertTrue(value.startswith("#"), value)


def main():
    """The table's tests, or with 'page' the page's; a page test that cannot run exits 77, which
    CTest reports as skipped."""
    if sys.argv[1:] == ["samples"]:
        print_samples()
        return
    if sys.argv[1:] == ["page"]:
        missing = [what for what in (
            None if page_python() else "matplotlib (apt-get install python3-matplotlib)",
            chromium_start_problem()) if what]
        if missing:
            print("skipped: the page test needs " + " and ".join(missing))
            sys.exit(77)
        if page_python() != sys.executable:  # the picture's tests import matplotlib here
            os.execv(page_python(), [page_python(), os.path.abspath(__file__), "page"])
        tests = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(case)
                                   for case in (Picture, ReportPage))
    else:
        cases = (RecordAgainstItsRuns, Counting, TheCountingCases, OutOfLine, TheListOfKeys,
                 TheRules, RecordFormats, RecordsTable, PageText, TheGuidesSamples)
        tests = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(case)
                                   for case in cases)
    result = unittest.TextTestRunner(verbosity=2).run(tests)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
