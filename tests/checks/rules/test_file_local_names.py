"""A test binary compiles its area's files in unity batches, several files as
one translation unit, which share the global and the anonymous namespace.
So a name a test file keeps to itself (in its anonymous namespace, or static)
is its own within the binary (two files with one such name fail to build
once the batches put them together, which may happen in files nobody
touched), and a file leaves nothing behind that changes how a later file
reads: no using-directive in a namespace that another file of the binary
opens too (the global one and the anonymous one are opened by all), no alias
in the global namespace or one another file opens, no macro still defined at
its end. Judged on each batch as the compiler parses it."""

from source import Directives, Lex


def Check(run):
    byBinary = {}
    for batch in run.tests:
        byBinary.setdefault(batch["binary"], []).append(batch)
    for binary in sorted(byBinary):
        batches = byBinary[binary]
        seen = {}
        opened = {}
        for batch in batches:
            for key, file, target in batch["names"]:
                seen.setdefault(key, {}).setdefault(file, target)
            for file, scope in batch["namespaces"]:
                opened.setdefault(scope, set()).add(file)
        clashes = []
        for key in sorted(seen):
            files = seen[key]
            if len(files) < 2:
                continue
            targets = set(files.values())
            if len(targets) == 1 and "" not in targets:
                continue
            names = sorted(files)
            clashes.append("  %s: %s and %s" % (key, names[0], names[1]))
        if clashes:
            run.Refuse("%s: file-local names defined in two files of one unity build:\n%s" % (binary, "\n".join(clashes)))
        for batch in batches:
            for file, line, scope, name in batch["directives"]:
                if scope in ("global", "anon") or len(opened.get(scope, ())) > 1:
                    where = {"global": "the global namespace", "anon": "the anonymous namespace"}.get(
                        scope, "namespace " + scope[6:] + ", which another file opens too")
                    run.Refuse("%s:%d: using namespace %s in %s, which the files of its unity batch share"
                               % (file, line, name, where))
            for file, line, scope, name in batch["aliases"]:
                if scope == "global" or len(opened.get(scope, ())) > 1:
                    run.Refuse("%s:%d: the alias %s in a namespace that other files of its unity batch open"
                               % (file, line, name))
            for file in batch["files"]:
                defined = {}
                for line, directive, rest in Directives(Lex(run.Path(file))):
                    if directive == "define" and rest:
                        defined[rest[0]] = line
                    elif directive == "undef" and rest:
                        defined.pop(rest[0], None)
                for macro, line in sorted(defined.items()):
                    run.Refuse("%s:%d: the macro %s is still defined at the file's end" % (file, line, macro))
        for batch in batches:
            for error in batch["errors"][:3]:
                run.Refuse("%s does not parse: %s" % (binary, error))
