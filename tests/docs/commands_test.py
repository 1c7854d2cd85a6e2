#!/usr/bin/env python3
"""The commands of the documents, typed as they stand: README.md's steps (Running the benchmark,
but for its steps on Windows and on a Mac) and every command of docs/organisers.md that starts a
program of the project, each run in the folder that its layout gives. A command of a program in
build/ runs in a folder laid out as a source tree (this build's programs in build/, a tiny
data/benchmarkinput.ttp, the golden instances in tests/golden/); any other runs in a folder laid
out as a contestant's download (an archive packed by packaging/archive.py and its SHA256SUMS), in
the folder that the commands before it lead to. What README shows of pendrox's screen after the
answer to its question is what pendrox prints there, line for line, a number standing for any
number; and README quotes the question as pendrox asks it.

    commands_test.py SOURCE_DIR PENDROX PENDROX_TRACE VERSION

The programs are this build's beside a tiny instance, so that a run ends in a moment (and
--verify says "not verified", after its first run, with its record written). Before the
documents, the check runs on small documents made here, one fault planted in each, and must find
each fault. Prints each command with what went wrong, and ends with status 1 when one did."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

# A command, by how it starts: the download's checks, a folder change, or a program of the project
# given with its folder (./, build/; a program named without one is taken too, so that the shell
# says it cannot find it), followed by an option, a comment or nothing.
COMMAND = re.compile(r"^(?:(?:sha256sum|tar|cd) .*|(?:\S*/)?pendrox(?:-trace)?(?= -| #|$).*)$")
SOURCE_TREE_PROGRAM = re.compile(r"(?:^|[ /])build/pendrox")
# Three events in one room that nobody attends: a whole run takes a fraction of a second.
TINY_INSTANCE = "3 1 1 1\n5\n1 0 1\n0\n0\n0\n0\n"
# README's subsections for other systems than Linux, whose commands cannot run here.
OTHER_SYSTEMS = ("### On Windows", "### On a Mac")


def section_lines(text, heading=None, skipped=()):
    """The lines of a document, or of the section under heading, without the subsections whose
    headings are skipped."""
    lines = text.split("\n")
    if heading is not None:
        start = lines.index(heading) + 1
        end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")),
                   len(lines))
        lines = lines[start:end]
    kept, skipping = [], False
    for line in lines:
        if line.startswith("#"):
            skipping = line in skipped
        if not skipping:
            kept.append(line)
    return kept


def parts_of(lines):
    """The headings and the indented code blocks of some lines, in order: ("heading", text) and
    ("code", [lines]); a code block starts after a blank line, holds the blank lines between its
    lines and none after them, and its lines lose the block's indentation."""
    parts, block, blank = [], None, True
    for line in lines:
        indented = len(line) - len(line.lstrip(" ")) >= 4 and line.strip()
        if indented and (blank or block is not None):
            if block is None:
                block = []
                parts.append(("code", block))
            block.append(line)
        elif line.strip() and block is not None:
            block = None
        if line.startswith("#"):
            parts.append(("heading", line))
        blank = not line.strip()
    for kind, block in parts:
        if kind == "code":
            while not block[-1].strip():
                block.pop()
            indent = min(len(line) - len(line.lstrip(" ")) for line in block if line.strip())
            block[:] = [line[indent:] for line in block]
    return parts


def commands_and_screens(lines):
    """[(command, the lines of the code blocks after it that are no commands, up to the next
    command or heading)]."""
    found = []
    for kind, content in parts_of(lines):
        if kind == "heading":
            found.append((None, []))
            continue
        for line in content:
            if COMMAND.match(line):
                found.append((line, []))
            elif found and found[-1][0] is not None:
                found[-1][1].append(line)
    return [(command, screen) for command, screen in found if command is not None]


def pattern_of(shown):
    """A line as the documents show it, every number standing for any number."""
    return re.compile("[0-9]+".join(re.escape(part) for part in re.split(r"[0-9]+", shown)))


def screen_problem(screen, output):
    """Why the lines shown after pendrox's question differ from those it printed after it, or
    None."""
    if ">>" not in output:
        return "pendrox asked no question"
    printed = [line.rstrip() for line in output[output.index(">>") + 2:].split("\n")
               if line.strip()]
    shown = [line.rstrip() for line in screen if line.strip()]
    if not shown:
        return "the document shows nothing of what pendrox prints after the answer"
    if len(shown) == len(printed) and all(pattern_of(s).fullmatch(p)
                                          for s, p in zip(shown, printed)):
        return None
    return ("the document shows after the answer\n  " + "\n  ".join(shown)
            + "\nwhere pendrox prints\n  " + "\n  ".join(printed))


def record_path(command, folder):
    """The record that a command asks for, as a path, or None."""
    record = re.search(r"--record (\S+)", command)
    if not record:
        return None
    change = re.match(r"cd (\S+) && ", command)
    if change:
        folder = os.path.join(folder, change.group(1))
    return os.path.join(folder, record.group(1))


def problem_of(command, folder, result, screen):
    """What is wrong with the result of a command run in folder, or None."""
    output = result.stdout + result.stderr
    if result.returncode == 127 or "command not found" in output:
        return "the shell cannot find it"
    if command.startswith("sha256sum"):
        return None if re.search(r"\.tar\.gz: OK\n", result.stdout) else "no archive OK"
    if "pendrox-trace" in command:
        record = record_path(command, folder)
        if "--verify" in command:
            if not result.stdout.startswith("verifying: "):
                return "it did not start verifying"
        elif result.returncode != 0:
            return f"status {result.returncode}"
        if record:
            if f"record written to {record}\n" not in result.stdout:
                return f"it did not say it wrote the record to {record}"
            if not os.path.exists(record):
                return f"no record at {record}"
        return None
    if re.match(r"(?:\S*/)?pendrox(?= |$)", command):
        if "You are allowed to run your algorithm for" not in result.stdout or result.returncode:
            return "no result"
        return screen_problem(screen, result.stdout) if screen is not None else None
    return None if result.returncode == 0 else f"status {result.returncode}"


def run_in_order(commands, folder, tree, with_screens=False):
    """Runs each command: one of a program in build/ at the top of the source tree, any other in
    the folder that the plain cd commands before it lead to; [(command, problem)]."""
    problems = []
    for command, screen in commands:
        where = tree if SOURCE_TREE_PROGRAM.search(command) else folder
        record = record_path(command, where)
        if record and os.path.exists(record):
            os.remove(record)
        result = subprocess.run(["bash", "-c", command], cwd=where, input="y\n\n",
                                capture_output=True, text=True, check=False, timeout=120)
        problem = problem_of(command, where, result, screen if with_screens else None)
        if problem:
            problems.append((command, f"{problem}:\n{result.stdout}{result.stderr}"))
        plain_cd = re.fullmatch(r"cd (\S+)", command)
        if plain_cd and result.returncode == 0:
            folder = os.path.normpath(os.path.join(folder, plain_cd.group(1)))
    return problems


class Programs:
    """This build's programs and the source tree they come from."""

    def __init__(self, source_dir, pendrox, trace, version):
        self.source_dir, self.pendrox, self.trace = map(os.path.abspath,
                                                        (source_dir, pendrox, trace))
        self.version = version

    def download_folder(self, work, archive):
        """A folder holding archive (its unpacked folder of the name the archive gives, with the
        programs, the tiny instance and a README.txt) and a SHA256SUMS of it and of an archive
        that is not there."""
        name = archive.removesuffix(".tar.gz")
        if not name.startswith(f"pendrox-{self.version}-linux-"):
            raise ValueError(f"the documents name {archive}, not an archive of version "
                             f"{self.version}")
        stage = os.path.join(work, "stage", name)
        os.makedirs(stage)
        shutil.copy(self.pendrox, os.path.join(stage, "pendrox"))
        shutil.copy(self.trace, os.path.join(stage, "pendrox-trace"))
        with open(os.path.join(stage, "benchmarkinput.ttp"), "w", encoding="utf-8") as file:
            file.write(TINY_INSTANCE)
        with open(os.path.join(stage, "README.txt"), "w", encoding="utf-8") as file:
            file.write("pendrox\n")
        download = os.path.join(work, "download")
        os.makedirs(download)
        subprocess.run([sys.executable, os.path.join(self.source_dir, "packaging", "archive.py"),
                        stage, os.path.join(download, archive)], check=True)
        with open(os.path.join(download, archive), "rb") as file:
            digest = hashlib.sha256(file.read()).hexdigest()
        with open(os.path.join(download, "SHA256SUMS"), "w", encoding="utf-8") as file:
            file.write(f"{digest}  {archive}\n{'0' * 64}  "
                       f"pendrox-{self.version}-windows-x86_64.zip\n")
        return download

    def source_tree(self, work):
        """A folder laid out as a source tree after make build: the programs in build/, the tiny
        instance in data/, the golden instances in tests/golden/."""
        tree = os.path.join(work, "tree")
        os.makedirs(os.path.join(tree, "build"))
        os.makedirs(os.path.join(tree, "data"))
        shutil.copy(self.pendrox, os.path.join(tree, "build", "pendrox"))
        shutil.copy(self.trace, os.path.join(tree, "build", "pendrox-trace"))
        with open(os.path.join(tree, "data", "benchmarkinput.ttp"), "w",
                  encoding="utf-8") as file:
            file.write(TINY_INSTANCE)
        shutil.copytree(os.path.join(self.source_dir, "tests", "golden"),
                        os.path.join(tree, "tests", "golden"),
                        ignore=shutil.ignore_patterns("*.trace"))
        return tree

    def question(self):
        """pendrox's question, as it asks it."""
        with tempfile.TemporaryDirectory() as folder:
            printed = subprocess.run([self.pendrox], cwd=folder, input="n\n",
                                     capture_output=True, text=True, check=False).stdout
        return next(line[:line.index(">>") + 2] for line in printed.split("\n") if ">>" in line)

    def failures(self, readme_text, guide_text=None):
        """(what goes wrong with the commands of README.md and of docs/organisers.md, given as
        texts, as messages; how many commands ran); without a guide, README's alone."""
        readme_lines = section_lines(readme_text, "## Running the benchmark", OTHER_SYSTEMS)
        readme = commands_and_screens(readme_lines)
        guide = commands_and_screens(section_lines(guide_text or ""))
        archives = [word for command, _ in readme for word in command.split()
                    if word.endswith(".tar.gz")]
        failures = []
        if not archives or not any(c.startswith("sha256sum") for c, _ in readme):
            failures.append("README.md: no command that checks and unpacks the archive")
        question = " ".join(self.question().split())
        if question not in " ".join(" ".join(readme_lines).split()):
            failures.append(f"README.md: it does not quote pendrox's question, {question}")
        if guide_text is not None and not any(c.startswith("./pendrox-trace") for c, _ in guide):
            failures.append("docs/organisers.md: no ./pendrox-trace command of the archive")
        if guide_text is not None and not any(SOURCE_TREE_PROGRAM.search(c) for c, _ in guide):
            failures.append("docs/organisers.md: no command of a source tree's build/")
        if not archives:
            return failures, 0
        with tempfile.TemporaryDirectory() as work:
            download = self.download_folder(work, archives[0])
            tree = self.source_tree(work)
            failures += [f"README.md: {c}: {p}"
                         for c, p in run_in_order(readme, download, tree, with_screens=True)]
            unpacked = os.path.join(download, archives[0].removesuffix(".tar.gz"))
            failures += [f"docs/organisers.md: {c}: {p}"
                         for c, p in run_in_order(guide, unpacked, tree)]
        return failures, len(readme) + len(guide)


# Small documents for the check itself: a README and a guide whose commands all work, and, for
# each fault the check must find, the change that plants it and a text of the message it gives.
SELF_README = """## Running the benchmark

    sha256sum -c --ignore-missing SHA256SUMS

    tar -xzf pendrox-VERSION-linux-x86_64.tar.gz
    cd pendrox-VERSION-linux-x86_64

    ./pendrox

It asks `Do you want to benchmark your machine now? (y, n) >>`.

    Your machine is now being benchmarked. Please wait...

and at the end

    Benchmarking finished.

    You are allowed to run your algorithm for 120 seconds on this machine
    Press enter to continue...

### On Windows

    pendrox.exe
"""
SELF_GUIDE = """# Guide

    ./pendrox-trace --verify --runs 3 --record record.json
    build/pendrox-trace --runs 2 --generations 3 tests/golden/dense100.ttp

    pendrox would report 0 to 12
"""
SELF_CHECK_CASES = [
    ("a screen line left out", "readme", "    Your machine is now being benchmarked. Please wait...\n",
     "", "README.md: ./pendrox: the document shows after the answer"),
    ("a screen line changed", "readme", "Benchmarking finished.", "Benchmark finished.",
     "README.md: ./pendrox: the document shows after the answer"),
    ("the question misquoted", "readme", "(y, n) >>", "(y/n) >>",
     "README.md: it does not quote pendrox's question"),
    ("a program without its folder", "guide", "    build/pendrox-trace --runs",
     "    pendrox-trace --runs", "pendrox-trace --runs 2 --generations 3 "
     "tests/golden/dense100.ttp: the shell cannot find it"),
    ("a source tree's instance that is not there", "guide", "tests/golden/dense100.ttp",
     "tests/golden/dense1000.ttp", "docs/organisers.md: build/pendrox-trace --runs 2 "
     "--generations 3 tests/golden/dense1000.ttp: status 1"),
]


def self_check_failures(programs):
    """Why the check misses a planted fault, or finds one in the documents without faults."""
    readme = SELF_README.replace("VERSION", programs.version)
    found, _ = programs.failures(readme, SELF_GUIDE)
    if found:
        return [f"the check found faults in documents without any: {found}"]
    failures = []
    for description, document, old, new, message in SELF_CHECK_CASES:
        texts = {"readme": readme, "guide": SELF_GUIDE}
        texts[document] = texts[document].replace(old, new)
        if document == "readme":  # the guide's commands are slower, and need not run again
            texts["guide"] = None
        found, _ = programs.failures(texts["readme"], texts["guide"])
        if not any(message in failure for failure in found):
            failures.append(f"{description}: the check did not say '{message}' but {found}")
    return failures


def main(arguments):
    programs = Programs(*arguments)
    failures = self_check_failures(programs)
    with open(os.path.join(programs.source_dir, "README.md"), encoding="utf-8") as file:
        readme = file.read()
    with open(os.path.join(programs.source_dir, "docs", "organisers.md"),
              encoding="utf-8") as file:
        guide = file.read()
    found, count = programs.failures(readme, guide)
    failures += found
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print(f"{count} commands of the documents run as typed from the download and the source tree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
