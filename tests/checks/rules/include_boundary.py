"""The layers and the seam, judged on the includes the compiler met in each
unit and the files they resolved to (CONTRIBUTING.md, "The layers" and "The
seam's rules")."""

import os
import re

from source import CoreFolders, Directives, EVENT_HEADER, Lex, RAW_RULE

BELOW = {
    "common": ["host"],
    "context": ["common", "host"],
    "job": ["common", "host"],
    "contexts": ["context", "common", "host"],
    "agentshared": ["contexts", "context", "job", "common", "host"],
    "agent": ["agentshared", "contexts", "context", "job", "common", "host"],
    "legacy": ["agentshared", "contexts", "context", "job", "common", "host"],
}
HOST = "host"


def _Core():
    return [f for f in CoreFolders() if f != HOST]


def CoreFolder(path):
    top = path.split("/")[0]
    return top if "/" in path and top in _Core() else None


def IsHost(path):
    return path.startswith(HOST + "/")


def Folder(path):
    return HOST if IsHost(path) else CoreFolder(path)


def IsOurs(path):
    return CoreFolder(path) is not None or IsHost(path)


def IsMachinery(path):
    return re.match(r"^platform/(?:sim/|(?:.+/)?standin/)", path) is not None


def IsDeclaration(path):
    return re.match(r"^platform/.+\.h$", path) is not None and not IsMachinery(path)


def IsSim(path):
    return path.startswith("platform/sim/")


def IsStandin(path):
    return path.startswith("platform/") and not IsSim(path) and not IsDeclaration(path)


def Check(run):
    edges = []
    for unit in run.units:
        for f, line, word, kind, name, to, found in unit["includes"]:
            edges.append({"unit": unit["source"], "from": f, "line": line, "word": word, "kind": kind,
                          "name": name, "to": to})

    def At(e):
        return "%s:%d: %s" % (e["from"], e["line"], e["name"])

    for e in edges:
        frm, to = e["from"], e["to"]
        # An include names its file plainly, by the path a reader finds it at.
        if IsOurs(frm) or frm.startswith("platform/"):
            if e["word"] != "include":
                run.Refuse("an include that searches another path (#%s): %s" % (e["word"], At(e)))
            elif e["kind"] == "macro":
                run.Refuse("a computed include (a macro names the header): " + At(e))
            elif to is not None and e["kind"] == "<":
                run.Refuse("a header of the tree included with angle brackets: " + At(e))
            elif to is not None and e["name"] != re.sub(r"^platform/", "", to):
                relative = re.search(r"(?:^|/)\.\.?(?:/|$)", e["name"])
                run.Refuse(("an include names its file by a relative path" if relative else
                            "an include names its file by another path than its own") + ": " + At(e))
        # The core includes its own headers, the host library's and the platform's declarations.
        if CoreFolder(frm) is not None and e["kind"] != "macro":
            if (to is not None and not IsOurs(to) and not IsDeclaration(to) and not IsMachinery(to)) or \
                    (to is None and e["kind"] == '"'):
                run.Refuse("core includes neither its own header nor a declaration: " + At(e))
            elif to is not None and IsMachinery(to):
                run.Refuse("core includes stand-in machinery: " + At(e))
        # The layers include only downwards.
        a, b = CoreFolder(frm), Folder(to) if to else None
        if a is not None and b is not None and a != b and b not in BELOW[a]:
            run.Refuse("%s/ includes a layer above or beside it: %s" % (a, At(e)))
        # The host library stands beneath the core and the platform; within it,
        # the host services below the file helpers built on them.
        if IsHost(frm) and to is not None and not IsHost(to):
            run.Refuse("the host library includes a file outside it: " + At(e))
        if IsHost(frm) and not frm.startswith(HOST + "/files/") and to is not None and to.startswith(HOST + "/files/"):
            run.Refuse("the host services include a file helper above them: " + At(e))
        if IsDeclaration(frm) and to is not None:
            if IsMachinery(to):
                run.Refuse("declaration includes stand-in machinery: " + At(e))
            elif IsOurs(to):
                run.Refuse("declaration includes a header of the core or the host library: " + At(e))
        if IsSim(frm) and to is not None:
            if IsOurs(to):
                run.Refuse("simulated server includes a header of the core or the host library: " + At(e))
            elif IsMachinery(to) and not IsSim(to):
                run.Refuse("simulated server includes a stand-in's header: " + At(e))
        # The stand-ins stand on the host library, never on the core.
        if IsStandin(frm) and to is not None and CoreFolder(to) is not None:
            run.Refuse("stand-in includes a core header: " + At(e))

    _DeclarationsNameNoSim(run)
    _CallNames(run)
    _CommonMacros(run)
    _EventRuleBeside(run, edges)
    _EventRuleFirst(run)
    _NoForcedHeader(run)
    _NoLineControl(run)


def _DeclarationsNameNoSim(run):
    """A declaration names nothing of the simulated server, in its code."""
    for path in run.Files("platform"):
        if not IsDeclaration(path):
            continue
        tokens = Lex(run.Path(path))
        for i, (line, kind, text, first) in enumerate(tokens):
            nxt = tokens[i + 1][2] if i + 1 < len(tokens) else ""
            prev = tokens[i - 1][2] if i else ""
            if kind == "IDENTIFIER" and ((text == "sim" and (nxt == "::" or prev == "namespace"))
                                         or re.match(r"^Sim[A-Z]", text)):
                run.Refuse("declaration names the simulated server: %s:%d: %s" % (path, line, run.Line(path, line)))


def _CallNames(run):
    """A call name is made only in platform/sim/CallNames.h."""
    for path in run.Files(*(CoreFolders() + ["platform", "tests", "bench", "tools"])):
        if path == "platform/sim/CallNames.h" or path.startswith("tests/checks/"):
            continue
        with open(run.Path(path), errors="replace") as f:
            text = f.read()
        if "CallName" not in text and "SIM_" not in text:
            continue
        tokens = Lex(run.Path(path))
        for i, (line, kind, word, first) in enumerate(tokens):
            after = [t[2] for t in tokens[i + 1:i + 4]]
            if after and re.match(r"^[A-Za-z_]\w*$", after[0]):
                after = after[1:]
            made = word == "CallName" and len(after) >= 2 and after[0] in ("(", "{") and after[1].startswith('"')
            if made or word in ("SIM_CALL", "SIM_FREE_CALL"):
                run.Refuse("call name made outside sim/CallNames.h: %s:%d:%s" % (path, line, run.Line(path, line)))


def _CommonMacros(run):
    """A macro of common/ names nothing declared only in a folder above."""
    low, high = {}, {}
    for unit in run.units:
        for file, name in unit["declared"]:
            if not file.endswith(".h") or IsMachinery(file):
                continue
            folder = Folder(file) if IsOurs(file) else ("platform" if file.startswith("platform/") else None)
            if folder in ("common", HOST, "platform"):
                low.setdefault(name, folder)
            elif folder is not None:
                high.setdefault(name, folder)
    seen = set()
    for unit in run.units:
        for file, line, tokens, function in unit["macros"]:
            if (file, line) in seen or len(tokens) < 1:
                continue
            seen.add((file, line))
            macro, rest, params = tokens[0], tokens[1:], set()
            if function:
                close = rest.index(")") if ")" in rest else len(rest) - 1
                params = set(rest[1:close])
                rest = rest[close + 1:]
            said = set()
            for i, word in enumerate(rest):
                if i and rest[i - 1] in (".", "->"):
                    continue
                if not re.match(r"^[A-Za-z_]\w*$", word) or word in params or word in said or word in low:
                    continue
                if word in high:
                    said.add(word)
                    run.Refuse("a macro of common/ names a symbol of a higher folder: %s: %s names %s of %s/"
                               % (file, macro, word, high[word]))


def _BringsEvents(run, edges):
    brings = {e["to"] for e in edges if e["to"] and EVENT_HEADER.match(e["to"])}
    platform = [e for e in edges if e["from"].startswith("platform/") and e["to"] and e["to"].startswith("platform/")]
    grew = True
    while grew:
        grew = False
        for e in platform:
            if e["to"] in brings and e["from"] not in brings:
                brings.add(e["from"])
                grew = True
    return brings


def _EventRuleBeside(run, edges):
    """A core file that includes the event classes includes the rule header beside them."""
    brings = _BringsEvents(run, edges)
    groups = {}
    for e in edges:
        if CoreFolder(e["from"]) is not None and e["from"] != RAW_RULE:
            groups.setdefault((e["unit"], e["from"]), []).append(e)
    for key in sorted(groups):
        includes = groups[key]
        if any(e["to"] == RAW_RULE for e in includes):
            continue
        for e in includes:
            if e["to"] and e["to"].startswith("platform/") and e["to"] in brings:
                run.Refuse("%s includes %s, which brings the event classes, without %s" % (e["from"], e["name"], RAW_RULE))
                break


def _EventRuleFirst(run):
    """Each unit declares every deleted operator of the rule header, as
    written, before any `<<` of the core that follows the event classes."""
    for unit in run.units:
        if unit["events"] is None or "written" not in unit or not unit["source"].endswith(".cpp"):
            continue
        if not unit["written"]:
            run.Refuse("%s declares no deleted operator" % RAW_RULE)
        elif not set(unit["written"]) <= set(unit["deleted"]):
            run.Refuse("%s reads the event classes (%s) without the deleted operators of %s"
                       % (unit["source"], unit["events"], RAW_RULE))
        else:
            for file, line, shifts in unit["early"]:
                for at, where in shifts:
                    run.Refuse("`<<` before the deleted operators of %s are read (%s read %s): %s:%d: %s"
                               % (RAW_RULE, unit["source"], unit["events"], where or file, at,
                                  run.Line(where or file, at)))


def _NoForcedHeader(run):
    """No header is forced in front of a source by the build."""
    for path in run.BuildFiles():
        with open(run.Path(path)) as f:
            for n, line in enumerate(f, 1):
                if re.search(r"(?:^|[^A-Za-z0-9_-])-include(?:[^A-Za-z0-9_-]|$)", line):
                    run.Refuse("a header forced in front of sources by the build: %s:%d:%s" % (path, n, line.rstrip("\n")))


def _NoLineControl(run):
    """No file of the core or the host library writes line control, however
    spelled, wherever it stands (a skipped group included)."""
    files = set(run.Files(*CoreFolders()))
    for unit in run.units:
        files.update(f for f in unit["entered"] if IsOurs(f))
    for path in sorted(files):
        if not os.path.isfile(run.Path(path)):
            continue
        for line, name, rest in Directives(Lex(run.Path(path))):
            if name == "line" or re.match(r"^[0-9]", name):
                shown = ("" if name == "line" else " ") + " ".join([name] + rest)
                run.Refuse("line control in a core file: %s:%d: #%s" % (path, line, shown))
