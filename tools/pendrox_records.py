#!/usr/bin/env python3
"""Reads the records that pendrox-trace --record wrote (one JSON file per contestant) in a folder,
checks each against its own runs and its machine's state, works out whether its number counts,
compares the records of one machine, and prints one table; with --html it also writes a page with
the table and a picture of the numbers. With --sums FILE (the published programs' checksums, in
sha256sum's format: a line "HEX  NAME" each) a record whose build.program_sha256 is not in FILE
does not count. The record's keys and their types come from record_fields.txt beside this script.

Marks in the first column, one letter each, as the mark_ lines of record_rules.txt give them and
the table's legend names them; a row without marks counts. Each counting rule of that file (why a
record's number does not count) gives its mark; the script adds its own: a record edited or
inconsistent (a stated figure, reason or count disagrees with the record's runs and state, or a
key is missing or of a wrong type: listed below the table), of the first format (no machine
state, no counts: its counting worked out from what it holds) and out of line (further from the
median of its group than out_of_line_percent: listed below).

The state column names what slows or unsteadies a number: battery, power saving, throttling for
heat (events), a hypervisor's steal (seconds), other programs busy before the runs (above
busy_before_runs_percent); "power unknown" where neither the power source nor the frequency policy
could be read, so that battery and power saving could not be told; "-" when the machine was read
and none of these holds, "unknown" when nothing of it could be read, and "not recorded" in the
first format. The VM column says whether the processor ran under a hypervisor (a virtual
machine), "?" where the record could not tell. Below the table: the edited fields, why each record
that does not count does not, the groups and the records out of line.

The limits of the verdict and of the counting, their reasons' texts, the counting rules with their
marks and formats, and this script's own limits are read from record_rules.txt beside this
script, the file that pendrox-trace is built with. A record is read by its format
(record_fields.txt gives the format since which each key is written, record_rules.txt the format
since which each counting rule applies): a key that the pendrox-trace that wrote it did not write
yet is not missing, and a rule it did not apply yet does not judge it.

A group is one processor model, OS and architecture; only records without a mark but out of line
enter it, and a group is compared once it has group_minimum of them.

usage: pendrox_records.py [--html FILE] [--sums FILE] FOLDER
"""
import argparse
import html
import io
import json
import math
import os
import re
import statistics
import sys
import textwrap
import warnings

# The factor pendrox multiplies its seconds by, and the C library whose rand() the reference
# trace was recorded with, for each OS. The macOS programs do the Linux work (the project's copy
# of glibc's generator); their records still form groups of their own, by OS.
FACTOR = {"Linux": 12, "Windows": 13, "macOS": 12}
REFERENCE = {"Linux": "glibc", "Windows": "Microsoft C runtime", "macOS": "glibc"}
VERIFIED_INSTANCE = "benchmarkinput.ttp"

HERE = os.path.dirname(os.path.abspath(__file__))


class NotARecord(Exception):
    """A file the table leaves out, and why."""


def printable(text):
    """text with its control characters replaced, so that it cannot move a terminal's cursor or
    break a line of the table."""
    return "".join(c if c.isprintable() else "\N{REPLACEMENT CHARACTER}" for c in str(text))


# The record's rules: the verdict's and the counting's limits and reason texts, from the file that
# CMake builds into pendrox-trace (tools/record_rules.txt beside this script), and this script's
# own rules from the same file. A rule this script reads and the file lacks stops the script.
RULE_LIST = os.path.join(HERE, "record_rules.txt")
RULES_READ = (
    "steady_spread_percent", "busy_percent", "busy_before_runs_percent", "steal_share_percent",
    "reason_busy", "reason_speed", "reason_warm_up", "reason_spread", "reason_throttled",
    "reason_steal", "reason_busy_before", "out_of_line_percent", "group_minimum",
    "mark_edited", "mark_first_format", "mark_out_of_line",
)
NUMBER_RULE = re.compile(r"[0-9]+(\.[0-9]+)?")
# A counting rule's value: its mark, the record format since which it applies, its text; a mark's:
# its letter and what it means.
COUNTING_RULE = re.compile(r"([A-Z]) +([1-9][0-9]*) +(\S.*)")
MARK_RULE = re.compile(r"([A-Z]) +(\S.*)")


def read_rules(path):
    """{name: number or text} from the file of rules: one rule a line, its name, spaces, then its
    value; a line that starts with # is a comment. The value of a counting rule (count_ or sums_)
    and of a mark (mark_) stays a text, which counting_rules and marks_of read."""
    rules = {}
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            if not line.strip() or line.startswith("#"):
                continue
            name, _, value = line.strip().partition(" ")
            value = value.strip()
            pattern = (COUNTING_RULE if name.startswith(("count_", "sums_")) else
                       MARK_RULE if name.startswith("mark_") else None)
            if (not re.fullmatch(r"[a-z_]+", name) or not value or name in rules or
                    (pattern and not pattern.fullmatch(value))):
                raise ValueError(f"line {number}: {printable(line.strip())[:60]}")
            rules[name] = float(value) if NUMBER_RULE.fullmatch(value) else value
    return rules


class CountRule:
    """A reason why a record's number does not count: its name (count_NAME or sums_NAME in the
    file), the mark it gives, the record format since which it applies, its text, and whether
    only this script gives it (sums_, with --sums)."""

    def __init__(self, name, value):
        mark, since, self.text = COUNTING_RULE.fullmatch(value).groups()
        self.script_only, _, self.name = name.partition("_")
        self.script_only = self.script_only == "sums"
        self.mark, self.since = mark, int(since)
        self.kind = kind_of_text(self.text)

    def applies_to(self, record_format):
        return self.since <= record_format


def counting_rules(rules):
    """[CountRule]: pendrox-trace's counting rules in their order, then this script's own."""
    return ([CountRule(name, value) for name, value in rules.items() if name.startswith("count_")] +
            [CountRule(name, value) for name, value in rules.items() if name.startswith("sums_")])


def marks_of(rules):
    """{mark's name: (letter, meaning)} in the order a row gives the marks."""
    return {name.removeprefix("mark_"): MARK_RULE.fullmatch(value).groups()
            for name, value in rules.items() if name.startswith("mark_")}


def when(holds, **figures):
    """The figures of a rule's text where its condition holds, else None."""
    return figures if holds else None


# The emulator a record names where the system could not tell whether one ran the program.
UNKNOWN_EMULATOR = "unknown"

# Each counting rule's condition, under the rule's name in record_rules.txt: None where it does not
# hold for a record, else the figures of its text (count, a CountFacts). The file gives the rules'
# order, texts, marks and formats; a rule without its condition here, or a condition without its
# rule, stops the script. pendrox-trace holds the same conditions in its code (kCountConditions in
# tools/run_summary.cpp); tests/data/counting_cases.json tries both.
COUNT_CONDITIONS = {
    "not_verified": lambda count: when(not count.verified),
    "not_release": lambda count: when(not count.release),
    "emulator": lambda count: when(count.emulator not in (None, UNKNOWN_EMULATOR),
                                   emulator=count.emulator),
    "emulator_unknown": lambda count: when(count.emulator == UNKNOWN_EMULATOR),
    "battery": lambda count: when(count.state.battery),
    "power_plan": lambda count: when(count.state.power_saving and count.state.plan is not None,
                                     plan=count.state.plan),
    "power_policy": lambda count: when(count.state.power_saving and count.state.plan is None,
                                       policy=count.state.policy_text()),
    "unsteady": lambda count: when(count.steadiness == "unsteady"),
    "not_judged": lambda count: when(count.steadiness == "not judged"),
    "not_published": lambda count: when(
        count.sums is not None and count.checksum is not None and
        count.checksum not in count.sums.checksums, sums=count.sums and count.sums.path),
    "no_checksum": lambda count: when(count.sums is not None and count.checksum is None),
}


def rules_problem(rules):
    """Why the rules cannot be used, or None."""
    lacking = [name for name in RULES_READ if name not in rules]
    wrong = [name for name in RULES_READ if name in rules and
             isinstance(rules[name], float) != name.endswith(("_percent", "_minimum"))]
    if lacking or wrong:
        return (f"{RULE_LIST} " + (f"has no rule {', '.join(lacking)}" if lacking else
                                   f"has a rule of the wrong kind: {', '.join(wrong)}") +
                ", which this script reads")
    counting, marks = counting_rules(rules), marks_of(rules)
    names = [rule.name for rule in counting]
    letters = [letter for letter, _ in marks.values()]
    kinds = [rule.kind for rule in counting if not rule.script_only]
    problems = [f"has the counting rule {name}, for which this script has no condition"
                for name in names if name not in COUNT_CONDITIONS]
    problems += [f"has no counting rule {name}, for which this script has a condition"
                 for name in COUNT_CONDITIONS if name not in names]
    problems += [f"gives the mark {rule.mark} to the counting rule {rule.name}, but no mark_ rule "
                 "has it" for rule in counting if rule.mark not in letters]
    if len(set(names)) < len(names) or len(set(letters)) < len(letters):
        problems.append("names a counting rule or a mark's letter twice")
    if len(set(kinds)) < len(kinds):
        problems.append("has two counting rules whose texts start with the same words")
    return f"{RULE_LIST} " + "; ".join(problems) if problems else None


def load_rules():
    """(rules, None), or ({}, why the rules cannot be used)."""
    try:
        rules = read_rules(RULE_LIST)
    except (OSError, ValueError) as error:
        return {}, f"cannot read the record's rules from {RULE_LIST} ({printable(error)})"
    problem = rules_problem(rules)
    return ({}, problem) if problem else (rules, None)


def rule(name):
    """A rule's value; a number's default 0 and a text's "" only where the rules could not be read,
    when main stops before any is used."""
    return RULES.get(name, 0.0 if name.endswith(("_percent", "_minimum")) else "")


def fill_in(text, **figures):
    """A rule's text with each {name} replaced by its figure."""
    for name, value in figures.items():
        text = text.replace("{" + name + "}", str(value))
    return text


def kind_of_text(text):
    """A reason's kind, by which it is known whatever its figures: its words up to the first
    " (" or " {"."""
    ends = [at for at in (text.find(" ("), text.find(" {")) if at >= 0]
    return text[:min(ends)] if ends else text


RULES, RULES_PROBLEM = load_rules()

# The verdict's limits: runs spread by at most steady_spread_percent are steady, and a run whose
# wall-clock time exceeds its CPU time by more than busy_percent was slowed by other programs.
STEADY_SPREAD_PERCENT = rule("steady_spread_percent")
BUSY_RATIO = 1 + rule("busy_percent") / 100
# Other programs busy before the runs are a reason above this share of the processor; steal is
# named from this share of its run's time.
BUSY_BEFORE_PERCENT = rule("busy_before_runs_percent")
STEAL_SHARE_PERCENT = rule("steal_share_percent")

# A record may state its seconds rounded to hundredths: a stated figure may then differ from
# the one its runs give by half a hundredth for the runs and half for the figure itself.
ROUNDING_SECONDS = 0.005
SECONDS_TOLERANCE = 2 * ROUNDING_SECONDS + 1e-9
CHANCE_TOLERANCE = 0.011

# Out of line: a record whose median lies more than out_of_line_percent from the median of its
# group's medians; a group is compared from group_minimum records (the rules say why).
OUT_OF_LINE_PERCENT = rule("out_of_line_percent")
GROUP_MINIMUM = int(rule("group_minimum"))

# The marks, in the order a row gives them, and the counting rules, in the order of their
# reasons: pendrox-trace's, then this script's own (with --sums).
MARKS = marks_of(RULES)
MARK_MEANINGS = ", ".join(f"{letter} {meaning}" for letter, meaning in MARKS.values())
COUNT_RULES = counting_rules(RULES)
# pendrox-trace's rules by the words before their figures.
TRACE_COUNT_RULES = {rule.kind: rule for rule in COUNT_RULES if not rule.script_only}


def count_rule(name):
    """The counting rule of this name; a rule of no text where the rules could not be read, when
    main stops before any is used."""
    return next((rule for rule in COUNT_RULES if rule.name == name), CountRule(name, "X 1 -"))


def mark_letter(name):
    """The letter of one of the marks this script gives of its own (edited, first_format,
    out_of_line)."""
    return MARKS.get(name, ("?", ""))[0]


# The kinds of reasons pendrox-trace writes, by the words before their figures.
BUSY = kind_of_text(rule("reason_busy"))
SPEED = kind_of_text(rule("reason_speed"))
WARM_UP = kind_of_text(rule("reason_warm_up"))
SPREAD = kind_of_text(rule("reason_spread"))
THROTTLED = kind_of_text(rule("reason_throttled"))
STEAL = kind_of_text(rule("reason_steal"))
BUSY_BEFORE = kind_of_text(rule("reason_busy_before"))
# Records of the first format also gave these two among the verdict's reasons ("not a release
# build (make release): its number does not count", "run under an emulator (NAME): its number
# does not count"); now they are reasons why a record does not count.
NOT_RELEASE = count_rule("not_release").kind
EMULATED = count_rule("emulator").kind
REASON_KINDS = (BUSY, SPEED, WARM_UP, SPREAD, THROTTLED, STEAL, BUSY_BEFORE, NOT_RELEASE,
                EMULATED)
TIME_REASON_KINDS = (BUSY, SPEED, WARM_UP, SPREAD)

MISSING = object()


def json_text(value):
    """A short description of a JSON value for a message: null, true, "abc", [...], 12.5."""
    if isinstance(value, (dict, list)):
        return "an object" if isinstance(value, dict) else "an array"
    return printable(json.dumps(value))[:40]


# The largest magnitude a number of a record may have: larger ones, infinities and NaN are
# wrong types (a JSON integer may have any number of digits, a float cannot hold it).
LARGEST_NUMBER = 2.0**63


def is_number(value):
    return (isinstance(value, (int, float)) and not isinstance(value, bool) and
            abs(value) <= LARGEST_NUMBER)


def has_type(value, kind):
    if kind.endswith(" or null"):
        return value is None or has_type(value, kind[:-len(" or null")])
    if kind == "number":
        return is_number(value)
    if kind == "seconds":
        return is_number(value) and value >= 0
    if kind == "integer":
        return is_number(value) and isinstance(value, int)
    if kind == "string":
        return isinstance(value, str)
    if kind == "boolean":
        return isinstance(value, bool)
    if kind == "object":
        return isinstance(value, dict)
    if kind == "array of strings":
        return isinstance(value, list) and all(isinstance(item, str) for item in value)
    if kind == "array of objects":
        return isinstance(value, list) and all(isinstance(item, dict) for item in value)
    if kind == "array of two integers":
        return (isinstance(value, list) and len(value) == 2 and
                all(has_type(item, "integer") for item in value))
    raise ValueError(kind)


# Every key of a record and its JSON type, from the list that the C++ writer's test and the
# documentation's test read too (tools/record_fields.txt): a wrong type, or a missing key, marks
# the record E and leaves that key unread. "runs" is read apart: without usable runs the file is
# left out.
FIELD_LIST = os.path.join(HERE, "record_fields.txt")

# The keys this script reads by name. Each must be in FIELD_LIST, so that a key renamed in the
# writer and in the list but not here stops the script with a message, rather than marking every
# record E for lacking it.
KEYS_READ = (
    "program", "build.release_build", "platform.os", "platform.architecture",
    "platform.emulator", "processor.model", "processor.hypervisor", "instance", "reference",
    "factor", "runs_requested",
    "runs", "runs[].wall_seconds", "runs[].cpu_seconds", "runs[].numbers",
    "runs[].numbers[].number", "runs[].numbers[].chance", "median_wall_seconds",
    "fastest_wall_seconds", "slowest_wall_seconds", "spread_percent", "cpu_spread_percent",
    "verdict", "reasons", "pendrox_number", "expected_pendrox_number", "pendrox_number_range",
    "verified", "build.program_sha256", "machine_state.power_source",
    "machine_state.power_saving", "machine_state.busy_percent_before_runs",
    "runs[].steal_seconds", "runs[].throttle_events", "counts", "count_reasons",
    "machine_state.governors", "machine_state.scaling_driver", "machine_state.energy_preferences",
    "machine_state.boost", "machine_state.power_plan",
)
KINDS = ("string", "integer", "number", "seconds", "boolean", "object", "array of strings",
         "array of two integers", "array of objects")


class UnknownKey(Exception):
    """A key this script reads that the list of the record's keys does not hold."""


def parent_of(path):
    """The key that holds a key: build of build.commit, runs of runs[].numbers; "" for none."""
    return path.rpartition(".")[0].removesuffix("[]")


def read_field_list(path):
    """({dotted path: type}, {dotted path: format}) from the list of the record's keys: one line
    per key, its path, the record format since which it is written, then its type; a line that
    starts with # is a comment. A key is never of an earlier format than the key that holds it."""
    kinds, since = {}, {}
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, _, rest = line.strip().partition(" ")
            written, _, kind = rest.strip().partition(" ")
            kind = " ".join(kind.split())
            parent = parent_of(key)
            if (kind.removesuffix(" or null") not in KINDS or key in kinds or
                    not written.isdigit() or int(written) < 1 or
                    (parent and (parent not in since or int(written) < since[parent]))):
                raise ValueError(f"line {number}: {printable(line.strip())[:60]}")
            kinds[key], since[key] = kind, int(written)
    return kinds, since


def load_field_list():
    """(kinds, formats, None), or ({}, {}, why the list cannot be used)."""
    try:
        kinds, since = read_field_list(FIELD_LIST)
    except (OSError, ValueError) as error:
        return {}, {}, f"cannot read the record's keys from {FIELD_LIST} ({printable(error)})"
    lacking = [key for key in KEYS_READ if key not in kinds]
    if lacking:
        return {}, {}, (f"{FIELD_LIST} has no key {', '.join(lacking)}, which this script reads: "
                        "a key renamed there must be renamed here too")
    return kinds, since, None


FIELD_KINDS, FIELD_SINCE, FIELD_LIST_PROBLEM = load_field_list()
# The format that brought the machine's state and the counting: a record of an earlier one (the
# first) is marked F and its counting worked out from what it holds.
STATE_FORMAT = FIELD_SINCE.get("machine_state", 1)
# The format that pendrox-trace writes now: that of its latest key or counting rule.
LATEST_FORMAT = max([*FIELD_SINCE.values(), *(rule.since for rule in COUNT_RULES), 1])


def expected_of(path, record_format):
    """Whether a record of record_format holds the key: one written since then or before."""
    return FIELD_SINCE[path] <= record_format


def format_of(document):
    """A record's format: the latest of the keys it holds (at least 1), whatever their values;
    keys the list does not hold are not counted."""
    latest = 1
    stack = [("", document)]
    while stack:
        path, value = stack.pop()
        if isinstance(value, dict):
            for key, item in value.items():
                inner = f"{path}.{key}" if path else key
                if inner in FIELD_SINCE:
                    latest = max(latest, FIELD_SINCE[inner])
                    stack.append((inner, item))
        elif isinstance(value, list):
            stack += [(path + "[]", item) for item in value if isinstance(item, dict)]
    return latest


def stated_format(count_reasons):
    """The format a record's count reasons show: the latest of the rules they give (1 for none),
    so that a record of a rule's format is known by its reason where no key of that format tells
    it."""
    stated = count_reasons if isinstance(count_reasons, list) else []
    return max([1, *(TRACE_COUNT_RULES[count_reason_kind(reason)].since for reason in stated
                     if count_reason_kind(reason) is not None)])


# The keys read and checked by read_fields: all but "program" and the runs, which are read
# apart (a file without them is no record), and the keys inside a run, checked by run_problems.
READ_APART = ("program", "runs")
FIELDS = tuple((path, kind) for path, kind in FIELD_KINDS.items()
               if path not in READ_APART and "[]" not in path)
RUN_FIELDS = tuple((path, kind) for path, kind in FIELD_KINDS.items()
                   if path.startswith("runs[].") and path.count(".") == 1)


def kind_of(path):
    if path not in FIELD_KINDS:
        raise UnknownKey(path)
    return FIELD_KINDS[path]


def element_key(path):
    """The key inside an array's elements: numbers of runs[].numbers."""
    return path.rpartition(".")[2]


def element_value(element, path):
    """The value of an array element's key by the key's path (runs[].numbers), or MISSING."""
    kind_of(path)
    return element.get(element_key(path), MISSING)


class Values(dict):
    """The values of a record's keys by their dotted paths; a path not in the list is an
    error of this script, not of the record."""

    def __missing__(self, path):
        raise UnknownKey(path)

    @staticmethod
    def unknown():
        """Every key of the list unknown."""
        return Values((path, MISSING) for path in FIELD_KINDS)


def read_fields(document, record_format):
    """(values, problems): the value of every field of FIELDS by its dotted path, MISSING where
    it is absent or of a wrong type, and one problem text per such field. A field inside an
    object that is itself missing or wrong is not named again, nor one of a later format than
    the record's, which the pendrox-trace that wrote it did not write."""
    values, problems = Values(), []
    for path, kind in FIELDS:
        parent, _, key = path.rpartition(".")
        container = values[parent] if parent else document
        if container is MISSING:
            values[path] = MISSING
            continue
        value = container.get(key, MISSING)
        if value is MISSING:
            if expected_of(path, record_format):
                problems.append((path, "missing"))
        elif not has_type(value, kind):
            problems.append((path, f"{json_text(value)}, not {article(kind)}"))
            value = MISSING
        values[path] = value
    return values, problems


def article(kind):
    if kind == "seconds":
        return "a number of seconds"
    return ("an " if kind[0] in "aeiou" else "a ") + kind


def read_runs(runs):
    """[(wall seconds, cpu seconds, numbers or MISSING)] of a record's runs; raises NotARecord
    when they cannot be read, for every figure of the record follows from them."""
    if not isinstance(runs, list) or not runs:
        raise NotARecord(f"runs: {json_text(runs) if runs is not None else 'null'}, "
                         "not an array of runs")
    read = []
    for index, run in enumerate(runs, 1):
        if not isinstance(run, dict):
            raise NotARecord(f"run {index}: {json_text(run)}, not an object")
        times = []
        for path in ("runs[].wall_seconds", "runs[].cpu_seconds"):
            value, kind = element_value(run, path), kind_of(path)
            if not has_type(value, kind):
                raise NotARecord(f"run {index}: {element_key(path)} "
                                 f"{json_text(None if value is MISSING else value)}, "
                                 f"not {article(kind)}")
            times.append(value)
        read.append((*times, element_value(run, "runs[].numbers")))
    return read


def run_problems(runs, record_format):
    """(path, problem) for each key of a run that is missing or of a wrong type, but for the
    times and numbers, which the figures check, and but for keys of a later format than the
    record's."""
    checked_apart = ("runs[].wall_seconds", "runs[].cpu_seconds", "runs[].numbers")
    problems = []
    for index, run in enumerate(runs, 1):
        for path, kind in RUN_FIELDS:
            value = element_value(run, path)
            if path in checked_apart or (value is not MISSING and has_type(value, kind)) or (
                    value is MISSING and not expected_of(path, record_format)):
                continue
            problems.append((f"runs[{index}].{element_key(path)}", "missing" if value is MISSING
                             else f"{json_text(value)}, not {article(kind)}"))
    return problems


# The whole-second clock: pendrox reads time() at the start and at the end of a workload of w
# seconds, so it prints floor(w) x factor with chance 1 - frac(w) and (floor(w) + 1) x factor
# with chance frac(w).


def number_of_median(median, factor):
    """The more likely of the two numbers of a run of median seconds, the upper one at .5."""
    return math.floor(median + 0.5) * factor


def run_numbers(wall, factor):
    """{number: chance} that a run of wall seconds prints."""
    whole = math.floor(wall)
    fraction = wall - whole
    if fraction == 0:
        return {whole * factor: 1.0}
    return {whole * factor: 1 - fraction, (whole + 1) * factor: fraction}


def spread_percent(values):
    """(largest - smallest) / median in percent; 0 for a median of 0."""
    middle = statistics.median(values)
    return (max(values) - min(values)) / middle * 100 if middle > 0 else 0.0


def percent_tolerance(median):
    """How far a spread in percent may lie from the one its rounded runs give."""
    return 100 * 3 * ROUNDING_SECONDS / median + 0.01 if median > 0 else 0.01


class Figures:
    """The figures that a record's runs give."""

    def __init__(self, runs, factor):
        walls = [wall for wall, _, _ in runs]
        cpus = [cpu for _, cpu, _ in runs]
        self.factor = factor
        self.median = statistics.median(walls)
        self.fastest, self.slowest = min(walls), max(walls)
        self.spread = spread_percent(walls)
        self.cpu_spread = spread_percent(cpus)
        self.number = number_of_median(self.median, factor)
        self.expected = self.median * factor
        self.range = [math.floor(self.fastest) * factor, math.ceil(self.slowest) * factor]

    def numbers_near(self, seconds, rule):
        """What rule gives a factor-multiple for any time within rounding of seconds."""
        return {rule(seconds - SECONDS_TOLERANCE) * self.factor,
                rule(seconds + SECONDS_TOLERANCE) * self.factor}


# Three-valued answers for the reasons: a condition that a rounding of the figures could flip
# is neither demanded nor refused.
YES, NO, MAYBE = "yes", "no", "maybe"


def above(value, threshold, tolerance):
    if value > threshold + tolerance:
        return YES
    return NO if value <= threshold - tolerance else MAYBE


def all_of(*answers):
    if NO in answers:
        return NO
    return YES if all(answer == YES for answer in answers) else MAYBE


def any_of(*answers):
    if YES in answers:
        return YES
    return NO if all(answer == NO for answer in answers) else MAYBE


def negation(answer):
    return {YES: NO, NO: YES, MAYBE: MAYBE}[answer]


def time_reasons(runs, figures):
    """{reason kind: YES, NO or MAYBE}: whether pendrox-trace gives each reason from the times
    for these runs, by its own rules (see docs/organisers.md, The verdict)."""
    busy = any_of(*(above(wall, cpu * BUSY_RATIO, SECONDS_TOLERANCE * (1 + BUSY_RATIO))
                    for wall, cpu, _ in runs))
    speed = above(figures.cpu_spread, STEADY_SPREAD_PERCENT,
                  percent_tolerance(statistics.median(cpu for _, cpu, _ in runs)))
    warm_up = NO
    if len(runs) >= 2:
        first = runs[0][0]
        others = [wall for wall, _, _ in runs[1:]]
        warm_up = all_of(
            above(first, max(others), SECONDS_TOLERANCE),
            above(first, statistics.median(others) * (1 + STEADY_SPREAD_PERCENT / 100),
                  SECONDS_TOLERANCE * 2))
    spread = all_of(above(figures.spread, STEADY_SPREAD_PERCENT,
                          percent_tolerance(figures.median)),
                    negation(any_of(busy, speed, warm_up)))
    return {BUSY: busy, SPEED: speed, WARM_UP: warm_up, SPREAD: spread}


def steal_named(walls, run_steal):
    """Whether pendrox-trace names steal: the run with the most (the first of equals) when its
    steal is at least steal_share_percent of its wall-clock time."""
    known = [(steal, index) for index, steal in enumerate(run_steal[:len(walls)])
             if steal is not None and steal > 0]
    if not known:
        return NO
    most = max(steal for steal, _ in known)
    index = next(index for steal, index in known if steal == most)
    return above(most, walls[index] * STEAL_SHARE_PERCENT / 100, 1e-6)


def state_reasons(unsteady, state, walls):
    """The reasons from the machine's state, which explain runs that disagreed: given only when
    the times make the runs unsteady."""
    throttled = NO if not state.throttle_events else above(max(state.throttle_events), 0, 0)
    # The busy share is written with every digit: pendrox-trace's "above the limit" exactly.
    busy = NO if state.busy_before is None else above(state.busy_before, BUSY_BEFORE_PERCENT, 0)
    return {kind: all_of(unsteady, answer) for kind, answer in
            ((THROTTLED, throttled), (STEAL, steal_named(walls, state.run_steal)),
             (BUSY_BEFORE, busy))}


def expected_reasons(runs, figures, state, release, emulator):
    """{reason kind: YES, NO or MAYBE} for a record: the reasons from the times; from the
    machine's state (state None for a record of the earlier format, which had none); and, in the
    earlier format only, not a release build and an emulator."""
    expected = time_reasons(runs, figures)
    unsteady = any_of(*expected.values())
    expected.update(state_reasons(unsteady, state or RunState(Values.unknown(), []),
                                  [wall for wall, _, _ in runs]))
    expected[NOT_RELEASE] = expected[EMULATED] = NO
    if state is None and release is not MISSING:
        expected[NOT_RELEASE] = NO if release else YES
    if state is None and emulator is not MISSING:
        expected[EMULATED] = NO if emulator is None else YES
    return expected


def reason_kind(reason):
    return next((kind for kind in REASON_KINDS if reason.startswith(kind)), None)


def count_reason_kind(reason):
    """The kind of one of pendrox-trace's count reasons, or None."""
    if not isinstance(reason, str):
        return None
    return next((kind for kind in TRACE_COUNT_RULES if reason.startswith(kind)), None)


def reasons_problem(stated, expected, kind_of_reason=reason_kind, shows="its runs show",
                    does_not_show="its runs do not show"):
    """Why the stated reasons do not fit the expected ones, or None."""
    kinds = {kind_of_reason(reason) for reason in stated}
    lacking = [kind for kind, answer in expected.items() if answer == YES and kind not in kinds]
    extra = [kind for kind, answer in expected.items() if answer == NO and kind in kinds]
    parts = []
    if lacking:
        parts.append(f"{shows} '" + "', '".join(lacking) + "', which it does not say")
    if extra:
        parts.append("it says '" + "', '".join(extra) + f"', which {does_not_show}")
    return "; ".join(parts) or None


def run_values(runs, path):
    """A key's value in each run, None where it is null, missing or of a wrong type."""
    values = [element_value(run, path) if isinstance(run, dict) else None for run in runs]
    return [value if value is not MISSING and value is not None and
            has_type(value, kind_of(path)) else None for value in values]


STATE_KEYS = ("machine_state.power_source", "machine_state.governors",
              "machine_state.scaling_driver", "machine_state.energy_preferences",
              "machine_state.boost", "machine_state.power_plan", "machine_state.power_saving",
              "machine_state.busy_percent_before_runs")


class RunState:
    """The machine's state as a record of a format with it gives it; unknown values left out."""

    def __init__(self, values, runs):
        def given(path):
            return None if values[path] is MISSING else values[path]

        self.run_steal = run_values(runs, "runs[].steal_seconds")
        self.steal = [steal for steal in self.run_steal if steal is not None]
        self.throttle_events = [events for events in run_values(runs, "runs[].throttle_events")
                                if events is not None]
        self.busy_before = given("machine_state.busy_percent_before_runs")
        self.power_source = given("machine_state.power_source")
        self.battery = self.power_source == "battery"
        self.saving_known = given("machine_state.power_saving") is not None
        self.power_saving = given("machine_state.power_saving") is True
        self.plan = given("machine_state.power_plan")
        self.governors = given("machine_state.governors") or []
        self.preferences = given("machine_state.energy_preferences") or []
        self.nothing_read = (all(given(path) is None for path in STATE_KEYS) and
                             not self.steal and not self.throttle_events)

    def policy_text(self):
        """The frequency policy as the count reason names it: the governors and the preferences,
        each joined by commas, the two parts by "/"."""
        policy = ",".join(self.governors)
        if self.preferences:
            policy += ("/" if policy else "") + ",".join(self.preferences)
        return policy

    def text(self):
        """The conditions that slow or unsteady the number, short; what could not be told of
        battery and power saving; "-" when the machine was read and none holds, "unknown" when
        nothing of it could be read."""
        if self.nothing_read:
            return "unknown"
        parts = ["battery"] if self.battery else []
        parts += ["power saving"] if self.power_saving else []
        if self.power_source is None and not self.saving_known:
            parts.append("power unknown")
        elif self.power_source is None:
            parts.append("power source unknown")
        elif not self.saving_known:
            parts.append("power policy unknown")
        if sum(self.throttle_events) > 0:
            parts.append(f"throttled {sum(self.throttle_events)}")
        if sum(self.steal) >= 0.005:
            parts.append(f"steal {sum(self.steal):.2f} s")
        if self.busy_before is not None and self.busy_before > BUSY_BEFORE_PERCENT:
            parts.append(f"busy {self.busy_before:.0f}% before")
        return ", ".join(parts) or "-"


class Sums:
    """The checksums of the published programs, from a file in sha256sum's format."""

    def __init__(self, path):
        self.path = path
        self.checksums = set()
        with open(path, encoding="utf-8-sig") as file:
            for number, line in enumerate(file, 1):
                checksum, _, name = line.rstrip("\r\n").partition(" ")
                if not line.strip():
                    continue
                if len(checksum) != 64 or not name.strip(" *") or any(
                        c not in "0123456789abcdefABCDEF" for c in checksum):
                    raise ValueError(f"line {number} is not a checksum and a file name")
                self.checksums.add(checksum.lower())


class CountFacts:
    """What the counting rules' conditions look at: what the record holds, the verdict on its
    runs alone, its machine's state (unknown for a record of the first format, which had none)
    and the published programs' sums (None without --sums)."""

    def __init__(self, record, sums):
        self.verified, self.release = record.verified, record.release
        self.emulator, self.checksum = record.emulator, record.checksum
        self.steadiness = record.steadiness()
        self.state = record.state or RunState(Values.unknown(), [])
        self.sums = sums


class Record:
    """One record as read and checked: the figures its runs give, its marks and, for E, the
    fields in question."""

    def __init__(self, name, document, sums=None):
        if not isinstance(document, dict):
            raise NotARecord("not a JSON object")
        if document.get("program") != "pendrox-trace":
            raise NotARecord('no "program": "pendrox-trace"')
        self.name = name
        self.runs = read_runs(document.get("runs"))
        self.format = max(format_of(document), stated_format(document.get("count_reasons")))
        self.earlier = self.format < STATE_FORMAT
        self.values, self.type_problems = read_fields(document, self.format)
        self.type_problems += run_problems(document["runs"], self.format)
        self.problems = list(self.type_problems)
        self.read_identity()
        self.state = None if self.earlier else RunState(self.values, document["runs"])
        self.figures = Figures(self.runs, self.factor_of_platform())
        self.check_figures()
        self.check_reasons()
        self.check_identity()
        self.count_reasons = self.work_out_counting(sums)
        self.check_counting()
        self.out_of_line = None
        self.group = None

    def read_identity(self):
        value = self.value
        self.os = value("platform.os", "unknown")
        self.architecture = value("platform.architecture", "unknown")
        self.emulator = value("platform.emulator", None)
        self.model = " ".join(value("processor.model", "unknown").split()) or "unknown"
        self.hypervisor = value("processor.hypervisor", None)
        self.instance = value("instance", "")
        self.reasons = value("reasons", [])
        self.verdict = value("verdict", "?")
        self.verified = value("verified", False)
        self.release = value("build.release_build", False)
        self.checksum = value("build.program_sha256", None)

    def value(self, path, default):
        value = self.values[path]
        return default if value is MISSING else value

    def factor_of_platform(self):
        """The factor of the record's OS; a factor stated for another OS is a problem."""
        stated = self.values["factor"]
        if self.os in FACTOR:
            if stated is not MISSING and stated != FACTOR[self.os]:
                self.problems.append(("factor", f"{stated}, but pendrox on {self.os} "
                                      f"multiplies by {FACTOR[self.os]}"))
            return FACTOR[self.os]
        if stated is MISSING or not 1 <= stated <= 100:
            if stated is not MISSING:
                self.problems.append(("factor", f"{stated}, not a factor"))
            return FACTOR["Linux"]
        return stated

    def disagree(self, path, stated_text, given_text):
        self.problems.append((path, f"{stated_text}, its runs give {given_text}"))

    def check_seconds(self, path, given):
        stated = self.values[path]
        if stated is not MISSING and abs(stated - given) > SECONDS_TOLERANCE:
            self.disagree(path, f"{stated:.2f}", f"{given:.2f}")

    def check_percent(self, path, given, median):
        stated = self.values[path]
        if stated is not MISSING and abs(stated - given) > percent_tolerance(median):
            self.disagree(path, f"{stated:.2f}", f"{given:.2f}")

    def check_figures(self):
        """The figures over the runs, by the whole-second clock."""
        figures, values = self.figures, self.values
        self.check_seconds("median_wall_seconds", figures.median)
        self.check_seconds("fastest_wall_seconds", figures.fastest)
        self.check_seconds("slowest_wall_seconds", figures.slowest)
        self.check_percent("spread_percent", figures.spread, figures.median)
        cpu_median = statistics.median(cpu for _, cpu, _ in self.runs)
        self.check_percent("cpu_spread_percent", figures.cpu_spread, cpu_median)
        number = values["pendrox_number"]
        if number is not MISSING and number not in figures.numbers_near(
                figures.median, lambda seconds: math.floor(seconds + 0.5)):
            self.disagree("pendrox_number", str(number),
                          f"{figures.number} (median {figures.median:.2f} s)")
        expected = values["expected_pendrox_number"]
        if expected is not MISSING and abs(expected - figures.expected) > (
                SECONDS_TOLERANCE * figures.factor + 0.005):
            self.disagree("expected_pendrox_number", f"{expected:.2f}", f"{figures.expected:.2f}")
        stated_range = values["pendrox_number_range"]
        if stated_range is not MISSING and (
                stated_range[0] not in figures.numbers_near(figures.fastest, math.floor) or
                stated_range[1] not in figures.numbers_near(figures.slowest, math.ceil)):
            self.disagree("pendrox_number_range", f"{stated_range[0]} to {stated_range[1]}",
                          f"{figures.range[0]} to {figures.range[1]}")
        for index, (wall, _, numbers) in enumerate(self.runs, 1):
            problem = run_numbers_problem(numbers, run_numbers(wall, figures.factor))
            if problem:
                self.problems.append((f"runs[{index}].numbers", problem))

    def check_reasons(self):
        """The reasons against the runs, and the verdict against the reasons."""
        values = self.values
        if values["reasons"] is not MISSING:
            problem = reasons_problem(self.reasons, expected_reasons(
                self.runs, self.figures, self.state, values["build.release_build"],
                values["platform.emulator"]))
            if problem:
                self.problems.append(("reasons", problem))
        if values["verdict"] is not MISSING and values["reasons"] is not MISSING:
            if not self.reasons:
                verdict = "not judged" if len(self.runs) == 1 else "steady"
            else:
                verdict = "unsteady"
            if self.verdict != verdict:
                self.problems.append(("verdict", f"{printable(self.verdict)[:20]}, its reasons "
                                      f"make it {verdict}"))

    def check_identity(self):
        """What a verified record must say about its runs and its reference."""
        values = self.values
        requested = values["runs_requested"]
        if requested is not MISSING and (
                len(self.runs) > requested or (self.verified and len(self.runs) != requested)):
            self.problems.append(("runs_requested", f"{requested}, with {len(self.runs)} runs" +
                                  (" and verified" if self.verified else "")))
        if not self.verified:
            return
        if values["instance"] is not MISSING and self.instance != VERIFIED_INSTANCE:
            self.problems.append(("instance", f"{json_text(self.instance)}, but a verified "
                                  f"record ran {VERIFIED_INSTANCE}"))
        reference = values["reference"]
        if reference is not MISSING and self.os in REFERENCE and reference != REFERENCE[self.os]:
            self.problems.append(("reference", f"{json_text(reference)}, but a verified "
                                  f"{self.os} record is checked against {REFERENCE[self.os]}"))

    def steadiness(self):
        """The verdict on the runs alone: unsteady for a reason from the times, which judges one
        busy run too; else not judged for one run. In the earlier format the reasons of a release
        build and an emulator made a verdict unsteady too; here only those from the times do."""
        if self.earlier:
            if {reason_kind(reason) for reason in self.reasons} & set(TIME_REASON_KINDS):
                return "unsteady"
        elif self.verdict == "unsteady":
            return "unsteady"
        if len(self.runs) == 1:
            return "not judged"
        return "steady" if self.earlier or self.verdict == "steady" else "unsteady"

    def work_out_counting(self, sums):
        """[(rule, text)]: why the record's number does not count, from what the record holds, by
        the counting rules of its format (a record made before a rule is not judged by it); with
        sums, also a program not among the published ones."""
        facts = CountFacts(self, sums)
        reasons = []
        for counting in COUNT_RULES:
            figures = COUNT_CONDITIONS[counting.name](facts) if counting.applies_to(
                self.format) else None
            if figures is not None:
                reasons.append((counting, printable(fill_in(counting.text, **figures))))
        return reasons

    def check_counting(self):
        """A later record's counts and count reasons against those its record gives; left to
        the type checks where a key they follow from is missing or wrong."""
        given = ("verified", "build.release_build", "platform.emulator", "verdict",
                 "machine_state.power_source", "machine_state.power_saving")
        if not expected_of("counts", self.format) or any(
                self.values[path] is MISSING for path in given):
            return
        expected = [counting.kind for counting, _ in self.count_reasons
                    if not counting.script_only]
        stated_reasons, stated_counts = self.values["count_reasons"], self.values["counts"]
        if stated_reasons is not MISSING:
            problem = reasons_problem(stated_reasons, {
                kind: YES if kind in expected else NO for kind in TRACE_COUNT_RULES},
                count_reason_kind, "its record shows", "its record does not show")
            if problem:
                self.problems.append(("count_reasons", problem))
        if stated_counts is not MISSING and stated_counts != (not expected):
            self.problems.append(("counts", f"{json_text(stated_counts)}, its record makes it "
                                  f"{json_text(not expected)}"))

    def marks(self):
        """The letters of the marks the record calls for, in the order of record_rules.txt."""
        letters = {counting.mark for counting, _ in self.count_reasons}
        letters |= {mark_letter(name) for name, holds in (
            ("edited", self.problems), ("first_format", self.earlier),
            ("out_of_line", self.out_of_line is not None)) if holds}
        return "".join(letter for letter, _ in MARKS.values() if letter in letters)

    def counts(self):
        """Whether the record enters its group: consistent, and no reason against it."""
        return not self.problems and not self.count_reasons

    def group_key(self):
        return (self.model, self.os, self.architecture)


def run_numbers_problem(stated, expected):
    """Why a run's stated numbers are not the ones its wall-clock time gives, or None."""
    if stated is MISSING:
        return "missing"
    number, chance = "runs[].numbers[].number", "runs[].numbers[].chance"
    if not has_type(stated, kind_of("runs[].numbers")) or not all(
            has_type(element_value(item, number), kind_of(number)) and
            has_type(element_value(item, chance), kind_of(chance)) for item in stated):
        return f"{json_text(stated)}, not an array of numbers with their chances"
    chances = {element_value(item, number): element_value(item, chance) for item in stated}
    if len(chances) != len(stated) or any(
            abs(chances.get(number, 0) - expected.get(number, 0)) > CHANCE_TOLERANCE
            for number in set(chances) | set(expected)):
        given = ", ".join(f"{number} ({chance:.2f})" for number, chance in sorted(expected.items()))
        return f"not what its wall-clock time gives: {given}"
    return None


def load_records(folder, sums=None):
    """(records, left out): a Record for every .json file in folder, in name order, and
    (file name, why) for each file that is no record. Every problem is also named on standard
    error, one line each."""
    records, left_out = [], []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        try:
            with open(os.path.join(folder, name), encoding="utf-8-sig") as file:
                document = json.load(file)
            record = Record(name, document, sums)
        except (OSError, ValueError, RecursionError, NotARecord) as error:
            why = printable(error)
            print(f"{printable(name)}: not a pendrox-trace record, left out ({why})",
                  file=sys.stderr)
            left_out.append((name, why))
            continue
        for path, problem in record.type_problems:
            print(f"{printable(name)}: {path}: {problem} (read without it, marked E)",
                  file=sys.stderr)
        records.append(record)
    return records, left_out


class Group:
    """The records that count of one processor model, OS and architecture."""

    def __init__(self, key, records):
        self.key = key
        self.records = records
        self.compared = len(records) >= GROUP_MINIMUM
        self.median = statistics.median(r.figures.median for r in records)
        self.factor = records[0].figures.factor
        self.number = number_of_median(self.median, self.factor)
        for record in records:
            record.group = self

    def title(self):
        model, os_name, architecture = self.key
        return f"{model}, {os_name} {architecture}"


def compare_groups(records):
    """The groups of the records that count, in order of their median; a record's group is then
    record.group. Marks a record of a group with GROUP_MINIMUM records or more whose median lies
    further than OUT_OF_LINE_PERCENT from the group's median: record.out_of_line is then its
    distance in percent (signed)."""
    members = {}
    for record in records:
        if record.counts():
            members.setdefault(record.group_key(), []).append(record)
    groups = sorted((Group(key, group) for key, group in members.items()),
                    key=lambda group: (group.median, group.key))
    for group in groups:
        if not group.compared or group.median <= 0:
            continue
        for record in group.records:
            distance = (record.figures.median - group.median) * 100 / group.median
            if abs(distance) > OUT_OF_LINE_PERCENT + 1e-9:  # exactly on the limit is in line
                record.out_of_line = distance
    return groups


def ordered(records):
    """By OS and architecture, then by number, then by file name."""
    return sorted(records, key=lambda r: (r.os, r.architecture, r.figures.number, r.name))


def plural(count, word):
    return f"{count} {word}{'' if count == 1 else 's'}"


def out_of_line_text(record):
    distance, group = record.out_of_line, record.group
    return (f"{record.figures.median:.2f} s, {abs(distance):.1f}% "
            f"{'above' if distance > 0 else 'below'} its group's median of {group.median:.2f} s "
            f"(number {record.figures.number} against {group.number}; "
            f"limit {OUT_OF_LINE_PERCENT:.0f}%)")


def group_text(group):
    text = f"{plural(len(group.records), 'record')}, median {group.median:.2f} s, " \
           f"number {group.number}"
    if not group.compared:
        text += f" (not compared: {GROUP_MINIMUM} needed)"
    return text


class Row:
    """One record's row of the table, its texts as the record gives them (neither cut nor
    escaped: each rendering does that its own way)."""

    def __init__(self, record):
        figures = record.figures
        self.marks = record.marks()
        self.name, self.model = record.name, record.model
        self.os, self.architecture, self.emulator = record.os, record.architecture, record.emulator
        self.vm = {True: "yes", False: "no"}.get(record.hypervisor, "?")
        self.runs = str(len(record.runs))
        self.median, self.spread = f"{figures.median:.2f}", f"{figures.spread:.1f}"
        self.number = str(figures.number)
        self.range = f"{figures.range[0]} to {figures.range[1]}"
        self.verdict = record.verdict + (": " + "; ".join(record.reasons) if record.reasons else "")
        if record.instance != VERIFIED_INSTANCE:
            self.verdict += f" (instance {record.instance or 'unknown'})"
        self.state = "not recorded" if record.state is None else record.state.text()
        self.counting = "; ".join(text for _, text in record.count_reasons)
        self.kind = ("flagged" if record.problems or record.out_of_line is not None else
                     "counts" if record.counts() else "marked")


class Report:
    """What the table and the page say about a folder of records, built once: the rows, the
    edited fields, the records out of line, the groups and the files left out."""

    def __init__(self, folder, records, left_out):
        self.folder = folder
        self.groups = compare_groups(records)
        self.records = ordered(records)
        self.rows = [Row(record) for record in self.records]
        self.edited = [(record.name, path, problem) for record in self.records
                       for path, problem in record.problems]
        self.out_of_line = [(record.name, out_of_line_text(record)) for record in self.records
                            if record.out_of_line is not None]
        self.group_lines = [(group.title(), group_text(group)) for group in self.groups]
        self.not_counting = [(row.name, row.counting) for row in self.rows if row.counting]
        self.left_out = left_out
        self.counting = sum(record.counts() for record in records)


class Column:
    """A column of the table: its heading in the text (None where the text leaves it out) and on
    the page (None likewise), the row's text, the width the text cuts it to (0: uncut), and on
    the page its cell's class and content (the text escaped, unless cell gives it)."""

    def __init__(self, heading, page_heading, text, width=0, css="", cell=None):
        self.heading, self.page_heading, self.text = heading, page_heading, text
        self.width, self.css, self.cell = width, css, cell

    def text_cell(self, row):
        return cell(self.text(row), self.width) if self.width else printable(self.text(row))

    def page_cell(self, row):
        return self.cell(row) if self.cell else escaped(self.text(row))


def platform_cell(row):
    """The OS and architecture, and on a line of its own the emulator."""
    platform = f'<span class="w">{escaped(row.os)} {escaped(row.architecture)}</span>'
    return platform + (f"<br>under {escaped(row.emulator)}" if row.emulator is not None else "")


def verdict_cell(row):
    """The verdict (an instance other than the verified one follows it), and on a line of its
    own why the record does not count."""
    verdict = escaped(row.verdict)
    if row.counting:
        verdict += f'<br><span class="c">does not count: {escaped(row.counting)}</span>'
    return verdict


# The table's columns in their order, as the text and the page show them: the text splits the
# platform in three and leaves out the verdict and the range, which the page shows.
COLUMNS = (
    Column("", "marks", lambda row: row.marks, css="marks",
           cell=lambda row: escaped(row.marks or "\u2713")),
    Column("file", "file", lambda row: row.name, 40),
    Column("OS", None, lambda row: row.os, 12),
    Column("arch", None, lambda row: row.architecture, 12),
    Column("emulator", None, lambda row: row.emulator or "-", 16),
    Column(None, "platform", None, cell=platform_cell),
    Column("processor", "processor", lambda row: row.model, 34, css="p"),
    Column("VM", "VM", lambda row: row.vm),
    Column("state", "state", lambda row: row.state),
    Column("runs", "runs", lambda row: row.runs, css="n"),
    Column("median s", "median s", lambda row: row.median, css="n"),
    Column("spread %", "spread %", lambda row: row.spread, css="n"),
    Column(None, "verdict; counting", lambda row: row.verdict, css="v", cell=verdict_cell),
    Column("number", "number", lambda row: row.number, css="n"),
    Column(None, "range", lambda row: row.range, css="n"),
)


# The text: the table on standard output, the lists below it.


def cell(text, width=40):
    text = printable(text)
    return text if len(text) <= width else text[:width - 3] + "..."


def text_table(rows):
    """The table's lines, its columns padded to their widest cell."""
    columns = [column for column in COLUMNS if column.heading is not None]
    cells = [tuple(column.heading for column in columns)]
    cells += [tuple(column.text_cell(row) for column in columns) for row in rows]
    widths = [max(len(line[i]) for line in cells) for i in range(len(cells[0]))]
    return ["  ".join(text.ljust(width) for text, width in zip(line, widths)).rstrip()
            for line in cells]


def print_section(title, lines):
    """A blank line, the title, and its lines indented."""
    print()
    print(title)
    for line in lines:
        print(f"  {line}")


def print_report(report):
    for line in text_table(report.rows):
        print(line)
    print("\n       ".join(textwrap.wrap(f"marks: {MARK_MEANINGS}; a row without marks counts",
                                        96)))
    if report.edited:
        print_section("edited or inconsistent (the table shows what their runs give):",
                      [f"{printable(name)}: {path}: {printable(problem)}"
                       for name, path, problem in report.edited])
    if report.not_counting:
        print_section("why the others do not count:", [
            f"{printable(name)}: {text}" for name, text in report.not_counting])
    if not report.groups:
        print()
        print("no records count: each is inconsistent or has a reason not to")
    else:
        print_section(f"groups of the records that count (one processor model, OS and "
                      f"architecture; compared from {GROUP_MINIMUM} records):",
                      [f"{cell(title, 70)}: {text}" for title, text in report.group_lines])
    if report.out_of_line:
        print_section(f"out of line (more than {OUT_OF_LINE_PERCENT:.0f}% from the median of "
                      f"its group):",
                      [f"{printable(name)}: {text}" for name, text in report.out_of_line])


# The page: one self-contained HTML file; the picture is matplotlib's SVG, inline, its text as
# text. Nothing is loaded and no script runs: the page's content security policy forbids both.

PAGE_STYLE = """
body { font-family: sans-serif; margin: 1.5em; color: #222; max-width: 120em; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.5em; }
table { border-collapse: collapse; font-size: 0.85em; }
th, td { border-bottom: 1px solid #ddd; padding: 0.2em 0.5em; text-align: left;
         vertical-align: baseline; }
.w { white-space: nowrap; } td.v { min-width: 16em; } td.p { min-width: 12em; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
tr.counts td.marks { color: #2a6; }
tr.marked { color: #777; }
tr.flagged { color: #222; background: #fde8e4; }
td.marks { font-weight: bold; font-family: monospace, monospace; font-size: 1.1em;
           letter-spacing: 0.05em; white-space: nowrap; }
.picture svg { max-width: 100%; height: auto; }
.note { color: #555; font-size: 0.9em; } .c { font-style: italic; }
"""
CONTENT_SECURITY_POLICY = "default-src 'none'; style-src 'unsafe-inline'"


def matplotlib_or_none():
    try:
        import matplotlib
        matplotlib.use("svg")
        from matplotlib.figure import Figure
        return matplotlib, Figure
    except ImportError:
        return None


def plot_text(text, width=46):
    """text for matplotlib: control characters replaced, $ escaped so that no mathtext is
    parsed, wrapped to two lines at most."""
    lines = textwrap.wrap(printable(text), width) or [""]
    if len(lines) > 2:
        lines = [lines[0], lines[1][:width - 3] + "..."]
    return "\n".join(lines).replace("$", r"\$")


def picture_rows(records):
    """[(row title, records)]: one row per processor model, OS, architecture and emulator,
    ordered by their median number."""
    rows = {}
    for record in records:
        platform = f"{record.os} {record.architecture}"
        if record.emulator is not None:
            platform += f", under {record.emulator}"
        rows.setdefault((record.model, platform), []).append(record)
    return sorted(((f"{model} ({platform})", members) for (model, platform), members in
                   rows.items()),
                  key=lambda row: (statistics.median(r.figures.number for r in row[1]), row[0]))


# The picture's styles: the records that count, out of line, edited, and the others.
def mark_label(name):
    """A mark's meaning and its letter: "out of line (O)"."""
    letter, meaning = MARKS.get(name, ("?", name))
    return f"{meaning} ({letter})"


COUNTING_LETTERS = [letter for letter, _ in MARKS.values()
                    if any(counting.mark == letter for counting in COUNT_RULES)]
PLOT_STYLES = {
    "counts": dict(color="#1f5fa8", marker="o", label="counts"),
    "out": dict(color="#d0312d", marker="D", label=mark_label("out_of_line")),
    "edited": dict(color="#000000", marker="x", label=mark_label("edited")),
    "other": dict(color="#9a9a9a", marker="o", label="does not count (" + " or ".join(
        [", ".join(COUNTING_LETTERS[:-1]), *COUNTING_LETTERS[-1:]]) + ")"),
}
# Up to this many records, each bar carries its file name; beyond, only the edited and those out
# of line do, so that names never pile up.
PLOT_NAMES_AT_MOST = 60
# The height of a row per record it holds, and its least height (in rows of the picture); a
# picture without names packs its records closer, up to a row's largest height.
NAMED_RECORD_HEIGHT = 0.42
RECORD_HEIGHT = 0.2
ROW_HEIGHT_LEAST, ROW_HEIGHT_MOST = 1.0, 3.0


def plot_style(record):
    if record.problems:
        return "edited"
    if record.out_of_line is not None:
        return "out"
    return "counts" if record.counts() else "other"


class Layout:
    """Where the picture puts each record: its rows, their heights and centres, each record's
    height, and the groups whose median and limits a row shows. Each record has a line of its own
    in its row, the records that count first, then the others, so that the row's title stands at
    the middle of its records."""

    def __init__(self, records):
        self.rows = picture_rows(records)
        self.named = len(records) <= PLOT_NAMES_AT_MOST
        self.heights = [self.row_height(len(members)) for _, members in self.rows]
        self.placed, self.centres, self.group_lines, self.separators = [], [], [], []
        top = 0.0
        for (_, members), height in zip(self.rows, self.heights):
            self.place_row(members, top, height)
            self.centres.append(top + height / 2)
            top += height
            self.separators.append(top)
        self.bottom = top

    def row_height(self, count):
        if self.named:
            return max(ROW_HEIGHT_LEAST, NAMED_RECORD_HEIGHT * count)
        return min(ROW_HEIGHT_MOST, max(ROW_HEIGHT_LEAST, RECORD_HEIGHT * count))

    def place_row(self, members, top, height):
        """The records that count, by number, then the others, each at the middle of its line."""
        def by_number(records):
            return sorted(records, key=lambda r: (r.figures.number, r.name))

        counting = by_number(r for r in members if plot_style(r) == "counts")
        ordered = counting + by_number(r for r in members if plot_style(r) != "counts")
        step = height / len(ordered)
        self.placed += [(top + (index + 0.5) * step, record)
                        for index, record in enumerate(ordered)]
        group = next((r.group for r in counting if r.group is not None), None)
        if group is not None and group.compared:
            self.group_lines.append((group, top + 0.1 * step, top + (len(counting) - 0.1) * step))


def draw_records(axes, placed, named):
    """Each record's range as a bar and its number as a point, in its style; each bar's file name
    at its right end when named, else only those of the records out of line or edited."""
    from matplotlib.collections import LineCollection

    for style, look in PLOT_STYLES.items():
        mine = [(y, record) for y, record in placed if plot_style(record) == style]
        if not mine:
            continue
        axes.add_collection(LineCollection(
            [[(r.figures.range[0], y), (r.figures.range[1], y)] for y, r in mine],
            colors=look["color"], linewidths=6, alpha=0.4))
        axes.scatter([r.figures.number for _, r in mine], [y for y, _ in mine], s=70, zorder=3,
                     edgecolors="white", linewidths=0.6, **look)
    for y, record in placed:
        if named or plot_style(record) in ("edited", "out"):
            axes.annotate(plot_text(record.name, 34), (record.figures.range[1], y),
                          xytext=(7, 0), textcoords="offset points", va="center", fontsize=7.5,
                          color="#333333")


def draw_rows(axes, layout):
    """The lines between the rows; a compared group's median as a line, its limits dotted,
    across its row."""
    color = PLOT_STYLES["counts"]["color"]
    for separator in layout.separators:
        axes.axhline(separator, color="#d8d8d8", linewidth=0.8)
    for group, top, bottom in layout.group_lines:
        for value, line in ((group.median, "-"),
                            (group.median * (1 - OUT_OF_LINE_PERCENT / 100), ":"),
                            (group.median * (1 + OUT_OF_LINE_PERCENT / 100), ":")):
            axes.plot([value * group.factor] * 2, [top, bottom], linestyle=line, color=color,
                      linewidth=1)


# The axis's round numbers in each decade. Where fewer than two of them lie across the records
# (all of them between two round numbers, as the records of one machine may be), round numbers
# of a finer step are added across the records, over at least AXIS_SPAN_LEAST_PERCENT around
# their middle. No two ticks stand closer than TICK_GAP_SHARE of the axis, so that their labels
# never touch; the finer ticks are kept first.
AXIS_SUBS = (1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8)
AXIS_SPAN_LEAST_PERCENT = 10
TICK_GAP_SHARE = 0.035


def round_ticks(left, right):
    """The round numbers of AXIS_SUBS in every decade from left to right."""
    first, last = math.floor(math.log10(left)), math.ceil(math.log10(right))
    return [sub * 10.0 ** decade for decade in range(first, last + 1) for sub in AXIS_SUBS
            if left <= sub * 10.0 ** decade <= right]


def finer_ticks(low, high):
    """Two or more multiples, from low to high (widened to AXIS_SPAN_LEAST_PERCENT around its
    middle), of the largest step of 1, 2, 2.5 or 5 times a power of ten that gives two."""
    middle = math.sqrt(low * high)
    half = 1 + AXIS_SPAN_LEAST_PERCENT / 200
    low, high = min(low, middle / half), max(high, middle * half)
    decade = math.floor(math.log10(high - low))
    for step in (sub * 10.0 ** power for power in range(decade, decade - 3, -1)
                 for sub in (5, 2.5, 2, 1)):
        ticks = [index * step for index in range(math.ceil(low / step),
                                                 math.floor(high / step) + 1)]
        if len(ticks) >= 2:
            return ticks
    return []


def axis_ticks(low, high, left, right):
    """The ticks of an axis from left to right whose records lie from low to high."""
    ticks = round_ticks(left, right)
    if sum(low <= tick <= high for tick in ticks) >= 2:
        return ticks
    gap = TICK_GAP_SHARE * math.log(right / left)
    kept = []
    for tick in finer_ticks(low, high) + ticks:
        if left <= tick <= right and all(abs(math.log(tick / other)) >= gap for other in kept):
            kept.append(tick)
    return sorted(kept)


def draw_axes(axes, records, layout):
    """The logarithmic axis of numbers, the rows' titles, the grid and the legend, which names
    only what is drawn: a group's median only where a row shows one."""
    from matplotlib.ticker import FixedLocator, FuncFormatter, NullLocator

    axes.set_xscale("log")
    lows = [r.figures.range[0] for r in records if r.figures.range[0] > 0]
    highs = [r.figures.range[1] for r in records]
    # Room at the right for the names of the slowest records.
    right = 1.7 if layout.named else 1.06
    low, high = min(lows, default=1), max(max(highs), 1)
    limits = (low / 1.06, max(high * right, 2))
    axes.set_xlim(*limits)
    axes.xaxis.set_major_locator(FixedLocator(axis_ticks(low, high, *limits)))
    axes.xaxis.set_minor_locator(NullLocator())
    axes.xaxis.set_major_formatter(FuncFormatter(lambda value, _: f"{value:g}"))
    axes.set_yticks(layout.centres)
    axes.set_yticklabels([plot_text(title) for title, _ in layout.rows])
    axes.tick_params(axis="y", length=0)
    axes.set_ylim(layout.bottom, 0)
    axes.set_xlabel("pendrox number, logarithmic (bar: the range over the runs; point: the "
                    "median run's number)")
    axes.grid(axis="x", color="#e4e4e4")
    if layout.group_lines:
        axes.plot([], [], color=PLOT_STYLES["counts"]["color"], linewidth=1,
                  label=f"group median (dotted: \u00b1{OUT_OF_LINE_PERCENT:.0f}%)")
    axes.legend(loc="lower center", bbox_to_anchor=(0.5, 1.0), ncol=3, fontsize=8,
                frameon=False)


def picture_figure(records, matplotlib, Figure):
    """The picture as a matplotlib figure, laid out but not yet drawn: one row per machine and
    platform, each record's range a bar and its number a point, the records that count in the
    upper half of the row and the others set apart below them; a compared group's median and its
    limits as lines. The axis is logarithmic, so that the limits are equally wide in every
    row."""
    matplotlib.rcParams.update({"text.usetex": False, "svg.fonttype": "none",
                                "svg.hashsalt": "pendrox-records", "font.size": 9})
    layout = Layout(records)
    figure = Figure(figsize=(10, 1.4 + 0.5 * sum(layout.heights)))
    axes = figure.add_subplot()
    draw_rows(axes, layout)
    draw_records(axes, layout.placed, layout.named)
    draw_axes(axes, records, layout)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # glyphs the font lacks are drawn as boxes
        figure.tight_layout()
    return figure


def draw_picture(records, matplotlib, Figure):
    """The picture of picture_figure as an SVG element."""
    figure = picture_figure(records, matplotlib, Figure)
    text = io.StringIO()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        figure.savefig(text, format="svg", metadata={"Date": None}, bbox_inches="tight")
    svg = text.getvalue()
    return svg[svg.index("<svg"):]


def escaped(value):
    return html.escape(printable(value))


def html_row(row):
    """A row of the page's table, its class that of the record's kind."""
    return f'<tr class="{row.kind}">' + "".join(
        (f'<td class="{column.css}">' if column.css else "<td>") + column.page_cell(row) +
        "</td>" for column in COLUMNS if column.page_heading is not None) + "</tr>"


def html_list(title, items):
    """A heading and a list of texts already escaped; nothing for no items."""
    if not items:
        return []
    return [f"<h2>{title}</h2><ul>", *(f"<li>{item}</li>" for item in items), "</ul>"]


def page_head(report):
    folder = escaped(report.folder)
    return [
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8">',
        f'<meta http-equiv="Content-Security-Policy" content="{CONTENT_SECURITY_POLICY}">',
        f"<title>pendrox records: {folder}</title>",
        f"<style>{PAGE_STYLE}</style></head><body>",
        f"<h1>pendrox records in the folder {folder}</h1>",
        f"<p>{plural(len(report.records), 'record')}, {report.counting} of which "
        f"{'counts' if report.counting == 1 else 'count'}; "
        f"{plural(len(report.left_out), 'file')} left out. Every figure shown "
        "is what a record's runs give "
        "(pendrox prints whole seconds times 12 on Linux and macOS, 13 on Windows: a run of w "
        "seconds prints floor(w) or floor(w) + 1 times the factor; the number is that of the "
        "median run, the upper one at .5).</p>",
    ]


def page_table(report):
    return [
        f'<p class="note">Marks: {html.escape(MARK_MEANINGS)}; a row without marks (\u2713) '
        f"counts. A group is one processor model, OS and architecture; out of line is more than "
        f"{OUT_OF_LINE_PERCENT:.0f}% from the median of a group of at least {GROUP_MINIMUM} "
        "records that count.</p>",
        "<h2>Records</h2>",
        "<table><thead><tr>" + "".join(f"<th>{html.escape(column.page_heading)}</th>"
                                       for column in COLUMNS if column.page_heading is not None) +
        "</tr></thead><tbody>",
        "\n".join(html_row(row) for row in report.rows),
        "</tbody></table>",
    ]


def page(report, svg):
    """The page: the summary, the picture, the table and the lists below it; every text from a
    record escaped."""
    parts = page_head(report) + [f'<div class="picture">{svg}</div>'] + page_table(report)
    parts += html_list("Edited or inconsistent (E)", [
        f"{escaped(name)}: <code>{html.escape(path)}</code> {escaped(problem)}"
        for name, path, problem in report.edited])
    parts += html_list("Out of line (O)", [f"{escaped(name)}: {html.escape(text)}"
                                           for name, text in report.out_of_line])
    parts += html_list("Groups of the records that count", [
        f"{escaped(title)}: {html.escape(text)}" for title, text in report.group_lines] or [
        "none"])
    parts += html_list("Files left out", [f"{escaped(name)}: {html.escape(why)}"
                                          for name, why in report.left_out])
    parts.append("</body></html>\n")
    return "\n".join(parts)


def arguments_of(argv):
    parser = argparse.ArgumentParser(
        prog="pendrox_records.py", description="The organisers' table over a folder of "
        "pendrox-trace records; --html FILE also writes it as a page with a picture.")
    parser.add_argument("--html", metavar="FILE", help="also write the page to FILE")
    parser.add_argument("--sums", metavar="FILE", help="the checksums of the published programs "
                        "(sha256sum's format): a record of another program does not count")
    parser.add_argument("folder", metavar="FOLDER")
    return parser.parse_args(argv[1:])


def fail(message):
    print(f"pendrox_records.py: {message}", file=sys.stderr)
    return 1


def read_folder(folder, sums):
    """(records, left out), or a message why there is no table."""
    if not os.path.isdir(folder):
        return f"no folder '{printable(folder)}'"
    try:
        records, left_out = load_records(folder, sums)
    except OSError as error:
        return (f"cannot read the folder '{printable(folder)}' "
                f"({printable(error.strerror or error)})")
    if not records:
        return f"no records in '{printable(folder)}'"
    return records, left_out


def write_page(path, report, plotting):
    text = page(report, draw_picture(report.records, *plotting))
    try:
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
    except OSError as error:
        return fail(f"cannot write the page '{printable(path)}' "
                    f"({printable(error.strerror or error)})")
    print()
    print(f"page written to {printable(path)}")
    return 0


def read_sums(path):
    """The Sums of path, None without --sums, or a message why they cannot be read."""
    if path is None:
        return None
    try:
        return Sums(path)
    except (OSError, ValueError) as error:
        return (f"cannot read the checksums '{printable(path)}' "
                f"({printable(getattr(error, 'strerror', None) or error)})")


def main(argv):
    # Text from records reaches the terminal whatever its encoding: what it cannot show is
    # replaced.
    for stream in (sys.stdout, sys.stderr):
        stream.reconfigure(errors="replace")
    arguments = arguments_of(argv)
    for problem in (RULES_PROBLEM, FIELD_LIST_PROBLEM):
        if problem is not None:
            return fail(problem)
    plotting = None
    if arguments.html is not None:
        plotting = matplotlib_or_none()
        if plotting is None:
            fail(f"--html draws its picture with matplotlib, which {sys.executable} cannot "
                 f"import: install it (on Debian: apt-get install python3-matplotlib, for "
                 f"/usr/bin/python3) and run this script with that Python")
            return 2
    sums = read_sums(arguments.sums)
    read = sums if isinstance(sums, str) else read_folder(arguments.folder, sums)
    if isinstance(read, str):
        return fail(read)
    report = Report(arguments.folder, *read)
    print_report(report)
    return write_page(arguments.html, report, plotting) if plotting is not None else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except UnknownKey as key:
        sys.exit(fail(f"this script reads the key {key}, which {FIELD_LIST} does not hold: "
                      "add it to KEYS_READ"))
    except BrokenPipeError:  # the reader of the table went away (| head): end quietly
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(1)
