"""The code the guide's pages show in a fenced block is the tree's own:
CONTRIBUTING.md, and the READMEs that hold what it points to (context/README.md,
the worked read), where one is in the tree. Each fenced block follows a line `<!-- quoted from <path> -->` (a file of the
tree, named from its root) and stands in that file as a run of its lines,
byte for byte. A fence indented with the text around it is read without that
indent."""

import os
import re

MARKER = re.compile(r"^\s*<!-- quoted from (\S+) -->\s*$")
FENCE = re.compile(r"^(\s*)(```+|~~~+)")


PAGES = ("CONTRIBUTING.md", "context/README.md")


def Check(run):
    for page in PAGES:
        if page == PAGES[0] or os.path.exists(run.Path(page)):
            CheckPage(run, page)


def CheckPage(run, page):
    with open(run.Path(page)) as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()

    def Refuse(at, why):
        run.Refuse("%s:%d: %s" % (page, at, why))

    n = 0
    while n < len(lines):
        line = lines[n]
        if FENCE.match(line):
            Refuse(n + 1, "a fenced block with no quoted-from line before it")
        elif MARKER.match(line):
            path = MARKER.match(line).group(1)
            at = n + 1
            while n + 1 < len(lines) and not lines[n + 1].strip():
                n += 1
            if n + 1 >= len(lines) or not FENCE.match(lines[n + 1]):
                Refuse(at, "a quoted-from line with no fenced block after it: " + path)
                n += 1
                continue
            indent, mark = FENCE.match(lines[n + 1]).groups()
            start = close = n + 2
            while close < len(lines) and lines[close].strip() != mark:
                close += 1
            if close >= len(lines):
                Refuse(start - 1, "a fenced block never closed")
                break
            block = [l[len(indent):] if l.startswith(indent) else l for l in lines[start:close]]
            n = close + 1
            if path.startswith("/") or re.search(r"(?:^|/)\.\.(?:/|$)", path):
                Refuse(at, "quotes a path outside the tree: " + path)
                continue
            if not block:
                Refuse(at, "an empty quoted block: " + path)
                continue
            try:
                with open(run.Path(path)) as f:
                    source = f.read().split("\n")
            except OSError:
                Refuse(at, "quotes a file that is not in the tree: " + path)
                continue
            if any(source[i:i + len(block)] == block for i in range(len(source) - len(block) + 1)):
                continue
            held = set(source)
            missing = [i for i, l in enumerate(block) if l not in held]
            Refuse(at, "a quoted block that is not in its file as written: %s, " % path +
                   ("line %d of the block is not there: [%s]" % (missing[0] + 1, block[missing[0]]) if missing
                    else "its lines are there, not in this order together"))
        n += 1
