"""The samples of a rule (samples/<rule>.txt), one ctest each: a section
"=== <what it shows>" lays its files ("--- <path>", then the file's lines)
over the clean tree (samples/tree.txt), which keeps every rule, and names by
its "refused: <message>" lines every message the rule must give, each at
least once, and no other; a section with none must pass. A sample marked
"compiles" parses without an error, as the tree's own sources do, so that
only the rule stands in its way; "library: <file> <source>..." builds a
shared library of sources of the sample for the rules that read built
files. The core's sources, and the test files of an area (in one unity
batch, as the test binaries build them), get a compile database of their
own (a batch a test file)."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import source

HERE = os.path.dirname(os.path.abspath(__file__))


def Sections(path):
    """[(name, header lines, {path: text})] of a samples file; the clean tree's first."""
    out, current, file = [], None, None
    with open(path) as f:
        for line in f:
            if line.startswith("=== "):
                current = [line[4:].rstrip("\n"), [], {}]
                out.append(current)
                file = None
            elif current is None:
                continue
            elif line.startswith("--- "):
                file = line[4:].rstrip("\n")
                current[2][file] = ""
            elif file is not None:
                current[2][file] += line
            elif line.strip():
                current[1].append(line.rstrip("\n"))
    return out


def Write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


def Database(root, compiler):
    """A compile database for the tree's core and platform sources, and one
    unity batch per area of its test files."""
    flags = ["-std=c++17", "-DORADBAGENT_BUILDING", "-I" + root, "-I" + os.path.join(root, "platform")]
    # Compiled from a build folder below the tree, as the tree's own are.
    build = os.path.join(root, "build")
    os.makedirs(build, exist_ok=True)
    entries = []
    for folder in source.CoreFolders() + ["platform"]:
        for top, dirs, files in os.walk(os.path.join(root, folder)):
            for f in sorted(files):
                if f.endswith(".cpp"):
                    path = os.path.join(top, f)
                    entries.append({"directory": build, "file": path,
                                    "arguments": [compiler] + flags + ["-c", path, "-o", path + ".o"]})
    tests = os.path.join(root, "tests")
    if os.path.isdir(tests):
        for area in sorted(os.listdir(tests)):
            sources = sorted(os.path.join(tests, area, f) for f in os.listdir(os.path.join(tests, area)) if f.endswith(".cpp"))
            if not sources:
                continue
            # A batch a file: what two files clash on shows before a batch
            # puts them together.
            for n, one in enumerate(sources):
                unity = os.path.join(build, "tests", "CMakeFiles", "test_%s.dir" % area, "Unity", "unity_%d_cxx.cxx" % n)
                os.makedirs(os.path.dirname(unity), exist_ok=True)
                with open(unity, "w") as f:
                    f.write('#include "%s"\n' % one)
                entries.append({"directory": build, "file": unity,
                                "arguments": [compiler] + flags + ["-c", unity, "-o", unity + ".o"]})
    path = os.path.join(root, "compile_commands.json")
    with open(path, "w") as f:
        json.dump(entries, f)
    return path


def Main(samples, number, compiler="c++"):
    import check
    rule = os.path.basename(samples)[:-len(".txt")]
    sections = Sections(samples)
    clean = Sections(os.path.join(HERE, "samples", "tree.txt"))[0][2]
    name, header, files = sections[number - 1]
    expected = [h[len("refused: "):] for h in header if h.startswith("refused: ")]
    work = tempfile.mkdtemp(prefix="checks-sample-")
    try:
        root = os.path.join(work, "tree")
        Write(root, dict(clean, **files))
        libraries, folders = [], []
        built = os.path.join(work, "built")
        os.makedirs(built)
        for h in header:
            kind, _, rest = h.partition(": ")
            if kind in ("library", "program"):
                words, _, flags = rest.partition(" -- ")
                words = words.split()
                out = os.path.join(built, words[0])
                # -Xlinker, not -Wl: a driver drops an empty element of -Wl's list.
                subprocess.run([compiler, "-x", "c++"] + (["-fPIC", "-shared"] if kind == "library" else []) +
                               ["-o", out] + [os.path.join(root, w) for w in words[1:]] + flags.split(),
                               check=True)
                libraries.append(out)
            elif kind == "rpath":
                # A run path, then the file's kind and name: written as the linker writes it.
                path, tag, name = rest.rsplit(" ", 2) if rest.count(" ") >= 2 else ("",) + tuple(rest.split(" "))
                out = os.path.join(built, name)
                subprocess.run([compiler, "-x", "c++", "-o", out] + (["-fPIC", "-shared"] if name.endswith(".so") else []) +
                               [os.path.join(root, "lib/Sample.cpp" if name.endswith(".so") else "lib/Main.cpp"),
                                "-Xlinker", "-rpath", "-Xlinker", path,
                                "-Wl,--enable-new-dtags" if tag == "RUNPATH" else "-Wl,--disable-new-dtags"], check=True)
            elif kind == "folder":
                folders.append(os.path.join(root, rest) if rest != "built" else built)
        parsed = {"units": [], "tests": []}
        if rule in check.PARSED:
            facts = os.path.join(work, "facts.json")
            check.ParseTree(root, Database(root, compiler), facts, jobs=1, precompile=False)
            with open(facts) as f:
                parsed = json.load(f)
        wrong = []
        if "compiles" in header:
            for unit in parsed["units"] + parsed["tests"]:
                for error in unit["errors"]:
                    wrong.append("does not compile: " + error)
        run = check.Run(root, parsed, libraries, folders=folders or [built])
        refused = check.Judge(rule, run)
        for message in expected:
            if not any(message in line for line in refused):
                wrong.append('no refusal "%s"' % message)
        for line in refused:
            if not any(message in line for message in expected):
                wrong.append("another refusal: " + line)
        if wrong:
            print('sample "%s":' % name)
            for w in wrong:
                print("  " + w)
            return 1
        print('sample "%s": %s' % (name, "refused as it must" if expected else "passes"))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
