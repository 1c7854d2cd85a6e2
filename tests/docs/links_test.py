#!/usr/bin/env python3
"""Every relative link of the project's documents leads somewhere: to a file that exists and,
with a #anchor, to a heading of that file, by the anchors GitHub gives headings.

    links_test.py [SOURCE_DIR]

Prints each broken link as FILE:LINE: TARGET: why, and ends with status 1 when there is one."""

import functools
import glob
import os
import re
import sys
import tempfile

# The documents a reader moves between; docs/*.md is read as it stands.
DOCUMENTS = ["README.md", "CONTRIBUTING.md", "docs/*.md", "tests/golden/README.md"]

# [text](target) and ![alt](target), a target without spaces and an optional "title".
LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
# [label]: target, a reference definition at the start of a line.
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)")
CODE_SPAN = re.compile(r"(`+).*?\1")
FENCE = re.compile(r"^ {0,3}(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
# Characters GitHub drops from a heading's anchor: punctuation and symbols, but not - and _.
DROPPED = re.compile(r"[^\w\- ]", re.UNICODE)


def anchor_of(heading):
    """The anchor GitHub gives a heading: its text without markup, lower-case, punctuation
    dropped, each space a hyphen."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link keeps its text
    return DROPPED.sub("", text.lower()).replace(" ", "-")


def unfenced_lines(text):
    """(line number, line) of every line outside fenced code blocks."""
    fenced = False
    for number, line in enumerate(text.split("\n"), 1):
        if FENCE.match(line):
            fenced = not fenced
        elif not fenced:
            yield number, line


@functools.lru_cache(maxsize=None)
def anchors(path):
    """The anchors of a file's headings; a repeated heading's get -1, -2, ... as on GitHub."""
    seen = {}
    result = set()
    with open(path, encoding="utf-8") as document:
        for _, line in unfenced_lines(document.read()):
            match = HEADING.match(line)
            if not match:
                continue
            anchor = anchor_of(match.group(2))
            count = seen.get(anchor, 0)
            seen[anchor] = count + 1
            result.add(anchor if count == 0 else "%s-%d" % (anchor, count))
    return result


def targets(text):
    """(line number, target) of every link and reference definition of a document."""
    for number, line in unfenced_lines(text):
        line = CODE_SPAN.sub("", line)
        for match in LINK.finditer(line):
            yield number, match.group(1)
        match = REFERENCE.match(line)
        if match:
            yield number, match.group(1)


def is_external(target):
    return re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target) is not None or target.startswith("//")


def broken_links(root, document):
    """The broken links of one document (a path relative to root), as messages."""
    path = os.path.join(root, document)
    with open(path, encoding="utf-8") as source:
        text = source.read()
    messages = []
    for number, target in targets(text):
        if is_external(target):
            continue
        file_part, _, anchor = target.partition("#")
        linked = path
        if file_part:
            linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part))
        where = "%s:%d: %s" % (document, number, target)
        if not os.path.exists(linked):
            messages.append("%s: no file %s" % (where, os.path.relpath(linked, root)))
        elif anchor and not linked.endswith(".md"):
            messages.append("%s: an anchor into a file that is not Markdown" % where)
        elif anchor and anchor not in anchors(linked):
            messages.append("%s: no heading of %s has the anchor #%s"
                            % (where, os.path.relpath(linked, root), anchor))
    return messages


# Headings and the anchors GitHub gives them: lower-case, punctuation but - and _ dropped, each
# space a hyphen, the text of a link kept.
ANCHOR_CASES = [
    ("Running the benchmark", "running-the-benchmark"),
    ("Repeated runs: `--runs`, `--record`, `--version`", "repeated-runs---runs---record---version"),
    ("Checking a build: `pendrox-trace --verify`", "checking-a-build-pendrox-trace---verify"),
    ("What `pendrox` prints for a run of w seconds", "what-pendrox-prints-for-a-run-of-w-seconds"),
    ("The Linux and Windows numbers of one machine",
     "the-linux-and-windows-numbers-of-one-machine"),
    ("Set-up on a fresh machine", "set-up-on-a-fresh-machine"),
    ("tools/run_record (the record)", "toolsrun_record-the-record"),
    ("See [the guide](docs/organisers.md)", "see-the-guide"),
]


# A small tree of documents whose links hold one of each fault, and the messages the check must
# give: the project's own documents resolve, so only this shows that each fault is found.
SELF_CHECK_FILES = {
    "a.md": "# Top\n\n[ok](b.md#a-heading) [own](#top) [gone](#nowhere) [none](c.md)\n"
            "[far](b.md#no-heading) [into code](tool.py#x) ![picture](b.md)\n"
            "```\n[fenced](d.md)\n```\n",
    "b.md": "## A heading\n",
    "tool.py": "",
}
SELF_CHECK_MESSAGES = [
    "a.md:3: #nowhere: no heading of a.md has the anchor #nowhere",
    "a.md:3: c.md: no file c.md",
    "a.md:4: b.md#no-heading: no heading of b.md has the anchor #no-heading",
    "a.md:4: tool.py#x: an anchor into a file that is not Markdown",
]


def self_check_failures():
    """Why the check misses or invents a fault in SELF_CHECK_FILES, as messages."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in SELF_CHECK_FILES.items():
            with open(os.path.join(root, name), "w", encoding="utf-8") as file:
                file.write(text)
        found = broken_links(root, "a.md")
    if found == SELF_CHECK_MESSAGES:
        return []
    return ["the check of a tree with known faults gave %r, not %r" % (found, SELF_CHECK_MESSAGES)]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    failures = self_check_failures()
    for heading, expected in ANCHOR_CASES:
        if anchor_of(heading) != expected:
            failures.append("anchor of %r: %r, GitHub gives %r"
                            % (heading, anchor_of(heading), expected))
    documents = []
    for pattern in DOCUMENTS:
        found = sorted(glob.glob(os.path.join(root, pattern)))
        if not found:
            failures.append("%s: no such document" % pattern)
        documents += [os.path.relpath(path, root) for path in found]
    for document in documents:
        failures += broken_links(root, document)
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("%d documents, every relative link resolves" % len(documents))
    return 0


if __name__ == "__main__":
    sys.exit(main())
