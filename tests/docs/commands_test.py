#!/usr/bin/env python3
"""The contestant's commands of the documents, typed as they stand: README.md's steps (Running
the benchmark) and the first section of docs/organisers.md, in a folder laid out as a contestant's download is (an
archive packed by packaging/archive.py and its SHA256SUMS), each command run in the folder that
the commands before it lead to.

    commands_test.py SOURCE_DIR PENDROX PENDROX_TRACE VERSION

The archive holds the programs of this build beside a tiny instance, so that a run ends in a
moment (and --verify says "not verified", after its first run, with its record written). Prints
each command with what went wrong, and ends with status 1 when one did."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The commands a contestant types, by how they start, in indented code blocks.
CONTESTANT_COMMAND = re.compile(r"^ {4,}((?:sha256sum|tar|cd|(?:\./)?pendrox)\b.*)$")
# Three events in one room that nobody attends: a whole run takes a fraction of a second.
TINY_INSTANCE = "3 1 1 1\n5\n1 0 1\n0\n0\n0\n0\n"


def commands_of(path, section=None):
    """The contestant's commands of a document (or of the section under that heading), in order."""
    with open(path, encoding="utf-8") as document:
        lines = document.read().split("\n")
    if section is not None:
        start = lines.index(section) + 1
        end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")),
                   len(lines))
        lines = lines[start:end]
    return [match.group(1) for match in map(CONTESTANT_COMMAND.match, lines) if match]


def download_folder(work, archive, version, pendrox, trace, source_dir):
    """A folder holding archive (its unpacked folder of the name the archive gives, with this
    build's programs, the tiny instance and a README.txt) and a SHA256SUMS of it and of an
    archive that is not there."""
    name = archive.removesuffix(".tar.gz")
    if not name.startswith(f"pendrox-{version}-linux-"):
        raise ValueError(f"the documents name {archive}, not an archive of version {version}")
    stage = os.path.join(work, "stage", name)
    os.makedirs(stage)
    shutil.copy(pendrox, os.path.join(stage, "pendrox"))
    shutil.copy(trace, os.path.join(stage, "pendrox-trace"))
    with open(os.path.join(stage, "benchmarkinput.ttp"), "w", encoding="utf-8") as file:
        file.write(TINY_INSTANCE)
    with open(os.path.join(stage, "README.txt"), "w", encoding="utf-8") as file:
        file.write("pendrox\n")
    download = os.path.join(work, "download")
    os.makedirs(download)
    subprocess.run([sys.executable, os.path.join(source_dir, "packaging", "archive.py"), stage,
                    os.path.join(download, archive)], check=True)
    with open(os.path.join(download, archive), "rb") as file:
        digest = hashlib.sha256(file.read()).hexdigest()
    with open(os.path.join(download, "SHA256SUMS"), "w", encoding="utf-8") as file:
        file.write(f"{digest}  {archive}\n{'0' * 64}  pendrox-{version}-windows-x86_64.zip\n")
    return download


def problem_of(command, folder, result):
    """What is wrong with the result of a command run in folder, or None."""
    output = result.stdout + result.stderr
    if result.returncode == 127 or "command not found" in output:
        return "the shell cannot find it"
    if command.startswith("sha256sum"):
        return None if re.search(r"\.tar\.gz: OK\n", result.stdout) else "no archive OK"
    if command.startswith("./pendrox-trace"):
        record = re.search(r"--record (\S+)", command)
        if not result.stdout.startswith("verifying: ") and "--verify" in command:
            return "it did not start verifying"
        if record:
            path = os.path.join(folder, record.group(1))
            if f"record written to {path}\n" not in result.stdout:
                return f"it did not say it wrote the record to {path}"
            if not os.path.exists(path):
                return f"no record at {path}"
        return None
    if command.startswith("./pendrox"):
        found = "You are allowed to run your algorithm for" in result.stdout
        return None if found and result.returncode == 0 else "no result"
    return None if result.returncode == 0 else f"status {result.returncode}"


def run_in_order(commands, folder):
    """Runs each command in the folder the earlier cd commands lead to; [(command, problem)]."""
    problems = []
    for command in commands:
        result = subprocess.run(["bash", "-c", command], cwd=folder, input="y\n\n",
                                capture_output=True, text=True, check=False, timeout=120)
        problem = problem_of(command, folder, result)
        if problem:
            problems.append((command, f"{problem}:\n{result.stdout}{result.stderr}"))
        if command.startswith("cd ") and result.returncode == 0:
            folder = os.path.normpath(os.path.join(folder, command[3:].strip()))
    return problems


def main(arguments):
    source_dir, pendrox, trace, version = arguments
    readme = commands_of(os.path.join(source_dir, "README.md"), "## Running the benchmark")
    guide = commands_of(os.path.join(source_dir, "docs", "organisers.md"),
                        "## A number that looks wrong")
    archives = [word for command in readme for word in command.split()
                if word.endswith(".tar.gz")]
    failures = []
    if not archives or not any(c.startswith("sha256sum") for c in readme):
        failures.append("README.md: no command that checks and unpacks the archive")
    if not any(c.startswith("./pendrox-trace") for c in guide):
        failures.append("docs/organisers.md: no pendrox-trace command in its first section")
    if not failures:
        with tempfile.TemporaryDirectory() as work:
            download = download_folder(work, archives[0], version, pendrox, trace, source_dir)
            failures += [f"README.md: {c}: {p}" for c, p in run_in_order(readme, download)]
            unpacked = os.path.join(download, archives[0].removesuffix(".tar.gz"))
            for name in os.listdir(unpacked):
                if name.endswith(".json"):
                    os.remove(os.path.join(unpacked, name))
            failures += [f"docs/organisers.md: {c}: {p}" for c, p in run_in_order(guide, unpacked)]
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print(f"{len(readme) + len(guide)} commands of the documents run as typed from the download")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
