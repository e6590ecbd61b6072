"""The library lives in processes it does not own, whose signals are theirs.
Each library built here imports only what tests/checks/imports.txt lists
(a handler, a mask, a wait for a signal, one sent to the process or a
thread, a timer that signals are none of it); the core and the host library
make a system call by number only as the list names it, write no inline
assembly, and send no signal to their own process (kill of getpid(), of 0
or -1) nor ask for one on a descriptor (F_SETOWN, F_SETSIG, O_ASYNC); the
platform's sources name no signal's system call by its number."""

import fnmatch
import os
import re
import subprocess

from source import CoreFolders, HERE, Lex

# The system calls that take a signal of the process, by the names their
# numbers go by: the stand-ins and the simulated server, whose code the parse
# does not read, are held to these as the lexer reads their files.
SIGNAL_NUMBERS = re.compile(r"^(SYS|__NR)_(rt_sig[a-z_]*|sig[a-z_]*|tkill|tgkill|timer_create|setitimer|alarm|signalfd4?)$")


def Allowed(path=os.path.join(HERE, "imports.txt")):
    names, numbers = [], set()
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("syscall "):
                numbers.add(line.split(None, 1)[1])
            else:
                names.append(line)
    return names, numbers


def Imports(library):
    """The names a library imports, without their versions; None where it cannot be read."""
    done = subprocess.run(["nm", "-D", "--undefined-only", library], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    return sorted({l.split()[-1].split("@")[0] for l in done.stdout.splitlines() if l.split()})


def Check(run):
    names, numbers = Allowed(run.imports or os.path.join(HERE, "imports.txt"))
    for library in run.libraries:
        imported = Imports(library)
        if imported is None:
            run.Refuse("cannot read %s" % library)
            continue
        for name in imported:
            if name.startswith("_Z") or any(fnmatch.fnmatchcase(name, p) for p in names):
                continue
            run.Refuse("%s: imports %s, which tests/checks/imports.txt does not list" % (os.path.basename(library), name))
    core = tuple(f + "/" for f in CoreFolders())
    for unit in run.units:
        for file, line, name, args in unit["calls"]:
            if file is None or not file.startswith(core):
                continue
            first = args[0] if args else ""
            if name == "syscall" and first not in numbers:
                run.Refuse("%s:%d: makes the system call %s by its number, which tests/checks/imports.txt does not list"
                           % (file, line, first or "(none)"))
            elif name == "kill" and (first.replace(" ", "") in ("getpid()", "::getpid()", "0", "-1")):
                run.Refuse("%s:%d: sends a signal to its own process: kill(%s)" % (file, line, first))
            elif name == "fcntl" and any(w in " ".join(args).split() for w in ("F_SETOWN", "F_SETOWN_EX", "F_SETSIG", "O_ASYNC")):
                run.Refuse("%s:%d: asks for a signal on a descriptor: fcntl(%s)" % (file, line, ", ".join(args)))
        for file, line in unit["asm"]:
            if file is not None and file.startswith(core):
                run.Refuse("%s:%d: inline assembly" % (file, line))
    for path in run.Files("platform"):
        for line, kind, word, first in Lex(run.Path(path)):
            if kind == "IDENTIFIER" and SIGNAL_NUMBERS.match(word):
                run.Refuse("%s:%d: makes the system call %s, which takes a signal of the process, by its number"
                           % (path, line, word))
