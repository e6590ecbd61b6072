#!/usr/bin/env python3
"""The checks that run as tests: one entry, one module per rule (rules/),
judging what clang resolved of the tree (source.py). README.md says what
each rule guards.

  check.py parse <compile_commands.json> <facts.json>
        parses the tree's units once for every rule of the run
  check.py <rule> [--facts <facts.json>] [--root <tree>] [--library <file>]... [--folder <folder>]...
        judges the tree; exit 1 with a line per refusal
  check.py sample <samples.txt> <number> [<compiler>]
        lays the sample's files over the clean tree, judges them with the
        sample's rule, and expects exactly its "refused:" messages
"""

import argparse
import importlib
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

RULES = sorted(f[:-3] for f in os.listdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "rules"))
               if f.endswith(".py") and not f.startswith("_"))


# The rules that judge the parsed tree; the others read built files or text.
PARSED = {"include_boundary", "printf_calls", "operation_failures", "raw_event_arguments", "test_file_local_names",
          "signal_calls"}


class Run:
    """What a rule judges (the tree, its parsed facts, the built files) and what it refused."""

    def __init__(self, root, facts=None, libraries=(), imports=None, folders=()):
        self.root = os.path.realpath(root)
        self.folders = list(folders)
        self.units = facts["units"] if facts else []
        self.tests = facts.get("tests", []) if facts else []
        self.libraries = list(libraries)
        self.imports = imports
        self.refused = []
        self._lines = {}

    def Refuse(self, text):
        if text not in self.refused:
            self.refused.append(text)

    def Path(self, path):
        return os.path.join(self.root, path)

    def Line(self, path, n):
        if path not in self._lines:
            try:
                with open(self.Path(path), errors="replace") as f:
                    self._lines[path] = f.read().split("\n")
            except OSError:
                self._lines[path] = []
        lines = self._lines[path]
        return lines[n - 1] if 0 < n <= len(lines) else ""

    def Files(self, *folders):
        """The C++ files of the folders, named from the root."""
        out = []
        for folder in folders:
            for top, dirs, files in os.walk(self.Path(folder)):
                dirs[:] = sorted(d for d in dirs if not d.startswith("build"))
                out += [os.path.relpath(os.path.join(top, f), self.root) for f in files if f.endswith((".cpp", ".h"))]
        return sorted(out)

    def BuildFiles(self):
        """The build's own files: the tracked ones in a work tree, every one elsewhere."""
        done = subprocess.run(["git", "-C", self.root, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
        if done.returncode == 0 and os.path.realpath(done.stdout.strip()) == self.root:
            listed = subprocess.run(["git", "-C", self.root, "ls-files", "CMakeLists.txt", "*/CMakeLists.txt", "*.cmake"],
                                    capture_output=True, text=True).stdout.split()
            return sorted(listed)
        out = []
        for top, dirs, files in os.walk(self.root):
            out += [os.path.relpath(os.path.join(top, f), self.root) for f in files
                    if f == "CMakeLists.txt" or f.endswith(".cmake")]
        return sorted(out)


def Judge(rule, run):
    importlib.import_module("rules." + rule).Check(run)
    return run.refused


def Jobs():
    return max(1, min(4, len(os.sched_getaffinity(0))))


def ParseTree(root, database, out, jobs=None, precompile=True):
    import source
    core = source.CoreFolders()
    run = Run(root)
    alone = [f for f in run.Files(*(core + ["platform"])) if f.endswith(".h")]
    return source.Parse(root, database, core + ["platform"], core, out, jobs or Jobs(), alone, precompile)


def main(argv):
    if argv[:1] == ["parse"]:
        root = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
        facts = ParseTree(root, argv[1], argv[2])
        broken = [f for f in facts if f["errors"]]
        for f in broken:
            print("%s does not parse: %s" % (f["source"], f["errors"][0]))
        print("parsed %d units" % len(facts))
        return 1 if broken else 0
    if argv[:1] == ["sample"]:
        import samples
        return samples.Main(argv[1], int(argv[2]), *argv[3:4])
    p = argparse.ArgumentParser()
    p.add_argument("rule", choices=RULES)
    p.add_argument("--facts")
    p.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    p.add_argument("--library", action="append", default=[])
    p.add_argument("--imports")
    p.add_argument("--folder", action="append", default=[])
    a = p.parse_args(argv)
    facts = None
    if a.facts:
        import json
        with open(a.facts) as f:
            facts = json.load(f)
    run = Run(a.root, facts, a.library, a.imports, a.folder)
    refused = Judge(a.rule, run)
    for line in refused:
        print(line)
    if not refused:
        print("%s: ok" % a.rule)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
