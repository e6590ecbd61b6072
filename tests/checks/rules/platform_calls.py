"""The core calls only what the product's libraries offer, and a new call is
a deliberate change: the symbols the built core library takes from the
platform's implementation (those it imports and the implementation defines)
are exactly the lines of tests/checks/platform-calls.txt, and the call table
of platform/README.md names exactly the calls of that list (a name without
its arguments; a class's name stands for its virtual table). Type
information is left out: which of it a build takes depends on the
compiler's checks, and it is the class's, no call."""

import re
import subprocess


def _Symbols(library, defined):
    done = subprocess.run(["nm", "-D", "--defined-only" if defined else "--undefined-only", library],
                          capture_output=True, text=True)
    return {l.split()[-1].split("@")[0] for l in done.stdout.splitlines() if l.split()} if done.returncode == 0 else None


def Readable(symbols):
    done = subprocess.run(["c++filt"], input="\n".join(sorted(symbols)) + "\n", capture_output=True, text=True)
    out = set()
    for s in done.stdout.splitlines():
        s = s.replace("std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "std::string")
        s = s.replace("std::__cxx11::", "std::").replace("[abi:cxx11]", "")
        if not re.match(r"^typeinfo (name )?for ", s):
            out.add(s)
    return out


def _Names(calls):
    return {re.sub(r"\(.*$", "", re.sub(r"^(vtable|VTT) for ", "", c)) for c in calls}


def Check(run):
    core, implementation = run.libraries[:2]
    imported, offered = _Symbols(core, False), _Symbols(implementation, True)
    for library, symbols in ((core, imported), (implementation, offered)):
        if symbols is None:
            run.Refuse("cannot read %s" % library)
    if imported is None or offered is None:
        return
    taken = Readable(imported & offered)
    with open(run.Path("tests/checks/platform-calls.txt")) as f:
        listed = {l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")}
    for call in sorted(taken - listed):
        run.Refuse("imported but not listed: " + call)
    for call in sorted(listed - taken):
        run.Refuse("listed but not imported: " + call)
    tabled, on, rows = set(), False, 0
    with open(run.Path("platform/README.md")) as f:
        for line in f:
            if line.startswith("## What the core calls"):
                on = True
                continue
            if line.startswith("## "):
                on = False
            if on and line.startswith("|"):
                rows += 1
                cells = line.split("|")
                if rows > 2 and len(cells) > 3:
                    tabled.update(re.findall(r"`([^`]+)`", cells[3]))
    for name in sorted(_Names(listed) - tabled):
        run.Refuse("listed but not in the README's table: " + name)
    for name in sorted(tabled - _Names(listed)):
        run.Refuse("in the README's table but not listed: " + name)
