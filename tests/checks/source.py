"""What the compiler read of the tree, through clang's own tooling.

Each translation unit of the compile database that the checks judge is
parsed once, with its own command, and what the rules ask of it is kept as
plain facts (Facts): the includes it met and the files they resolved to, the
calls and names its code refers to, the order in which it declared what.
A rule judges those facts, never the spelling: a header reached through a
macro or another path, a call made by token pasting, a directive in a raw
string are what the compiler made of them. Where a rule judges a file as
spelled (line control, a literal's format), it reads the file through
clang's own lexer (Lex), which knows splices, raw strings and digraphs.
"""

import functools
import json
import os
import re
import shlex
from concurrent.futures import ProcessPoolExecutor

import clang.cindex as ci

K = ci.CursorKind
HERE = os.path.dirname(os.path.abspath(__file__))


def CoreFolders():
    """The host library's folder, then the core's (tests/checks/core-folders.txt)."""
    with open(os.path.join(HERE, "core-folders.txt")) as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


class Tree:
    """Paths of a source tree: a file by its real path, named from the root."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self._names = {}

    def Name(self, path):
        if path is None:
            return None
        if path not in self._names:
            real = os.path.realpath(path)
            self._names[path] = os.path.relpath(real, self.root) if real.startswith(self.root + "/") else None
        return self._names[path]


def Splice(text):
    return re.sub(r"\\[ \t\f\v]*\n", "", text)


@functools.lru_cache(maxsize=None)
def Lex(path):
    """A file's tokens as clang's lexer reads them, every conditional group
    included: [(line, kind, spelling, first on its line)]."""
    index = ci.Index.create()
    tu = index.parse(path, args=["-x", "c++", "-std=c++17", "-nostdinc", "-nostdinc++"],
                     options=ci.TranslationUnit.PARSE_INCOMPLETE)
    f = tu.get_file(path)
    size = os.path.getsize(path)
    extent = ci.SourceRange.from_locations(ci.SourceLocation.from_offset(tu, f, 0),
                                           ci.SourceLocation.from_offset(tu, f, size))
    tokens, last = [], 0
    for t in tu.get_tokens(extent=extent):
        if t.kind == ci.TokenKind.COMMENT:
            continue
        line = t.location.line
        tokens.append((line, t.kind.name, Splice(t.spelling), line > last))
        last = t.extent.end.line
    return tokens


def Directives(tokens):
    """Each directive the lexer finds (a # or %: first on its line):
    (line, name, its tokens' spellings)."""
    out = []
    for i, (line, kind, text, first) in enumerate(tokens):
        if first and text in ("#", "%:"):
            rest = []
            for j in range(i + 1, len(tokens)):
                if tokens[j][3]:
                    break
                rest.append(tokens[j][2])
            out.append((line, rest[0] if rest else "", rest[1:]))
    return out


def Arguments(entry):
    """The compiler's words of a database entry, its output, -c and the file left out."""
    words = entry["arguments"][1:] if "arguments" in entry else shlex.split(entry["command"])[1:]
    out, skip = [], False
    source = entry["file"]
    for w in words:
        if skip:
            skip = False
        elif w == "-o":
            skip = True
        elif w in ("-c", source) or w.startswith("-Wunused-const-variable="):
            continue
        else:
            out.append(w)
    # The checks read no warning: a build whose warnings are errors, or
    # another compiler's warning options, must not stop a parse.
    return [w for w in out if not w.startswith("-Werror") and (os.path.realpath(os.path.join(
        entry["directory"], w)) != os.path.realpath(os.path.join(entry["directory"], source)) or w.startswith("-"))] + ["-w"]


# The names a printf-style call, an event's appender or a named `<<` goes by.
WATCHED = {"Debug", "DebugLvl", "Error", "WriteV", "SetFirstErr", "Fail", "addArgument", "AddArgument",
           "AppendArguments", "ErrorErrNo", "MakeString", "Record", "Writer", "Write", "printf", "fprintf", "dprintf",
           "vprintf", "vfprintf", "vdprintf", "puts", "fputs", "syslog", "vsyslog", "operator<<"}
EVENT_HEADER = re.compile(r"^platform/event/(?:EvEvent|ArgumentInfo)\.h$")
RAW_RULE = "common/RawEventArguments.h"


def ParseUnit(job):
    """Facts of one unit: job = (root, source, directory, arguments, pch,
    whether its code is read). A path is resolved from the unit's folder, as
    the compiler resolved it (/proc/self/cwd included)."""
    cwd = os.getcwd()
    os.chdir(job[2])
    try:
        return _ParseUnit(job)
    finally:
        os.chdir(cwd)


def _ParseUnit(job):
    root, source, directory, arguments, pch, bodies = job
    tree = Tree(root)
    index = ci.Index.create()
    options = ci.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD
    if not bodies:
        options |= ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES
    try:
        tu = index.parse(os.path.join(root, source), args=arguments + (["-include-pch", pch] if pch else []),
                         options=options)
    except ci.TranslationUnitLoadError:
        if not pch:
            raise
        tu = index.parse(os.path.join(root, source), args=arguments, options=options)
    facts = {"source": source, "includes": [], "entered": [source], "refs": [], "errors": [],
             "declared": [], "macros": [], "ctxfail": [], "tavparts": [], "unread": [], "calls": [], "asm": [],
             "events": None, "deleted": [], "early": []}
    for d in tu.diagnostics:
        if d.severity >= ci.Diagnostic.Error:
            facts["errors"].append(str(d))
    for inc in tu.get_includes():
        name = tree.Name(inc.include.name)
        if name and name not in facts["entered"]:
            facts["entered"].append(name)
            if facts["events"] is None and EVENT_HEADER.match(name):
                facts["events"] = name

    def Where(cursor):
        loc = cursor.location
        return (tree.Name(loc.file.name) if loc.file else None), loc.line

    order = []  # top-level declarations in the order the compiler read them
    macros = _Macros()
    for top in tu.cursor.get_children():
        if top.kind == K.MACRO_DEFINITION and top.location.file and tree.Name(top.location.file.name) is None:
            macros.definitions[top.spelling] = (None, [t.spelling for t in top.get_tokens()][1:])
            continue
        file, line = Where(top)
        if top.kind == K.INCLUSION_DIRECTIVE:
            if file is None:
                continue
            tokens = [Splice(t.spelling) for t in top.get_tokens() if t.kind != ci.TokenKind.COMMENT]
            while tokens and tokens[0] in ("#", "%:"):
                tokens.pop(0)
            word = tokens[0] if tokens else "include"
            rest = tokens[1:]
            kind = '"' if rest and rest[0].startswith('"') else "<" if rest and rest[0] == "<" else "macro"
            included = top.get_included_file()
            to = tree.Name(included.name) if included else None
            facts["includes"].append([file, line, word, kind, top.spelling, to, included is not None])
            continue
        if file is None:
            continue
        if top.kind == K.MACRO_DEFINITION:
            macros.definitions[top.spelling] = (file, [t.spelling for t in top.get_tokens()][1:])
            if file.startswith("common/"):
                tokens = list(top.get_tokens())
                function = len(tokens) > 1 and tokens[1].spelling == "(" and tokens[1].location.line == tokens[0].location.line \
                    and tokens[1].location.column == tokens[0].location.column + len(tokens[0].spelling)
                facts["macros"].append([file, line, [t.spelling for t in tokens], function])
            continue
        if top.kind == K.MACRO_INSTANTIATION:
            macros.expansions[(file, top.location.offset)] = top
            continue
        order.append((file, line, top))
    _Declared(order, facts)
    if not bodies:
        return facts
    _EventOrder(order, facts, tree)
    for file, line, top in order:
        _Walk(top, None, facts, tree, Where, macros)
    return facts


def _Declared(order, facts):
    """The names each header declares at namespace scope."""
    def Visit(c, file):
        for child in c.get_children():
            if child.kind == K.NAMESPACE:
                facts["declared"].append([file, child.spelling])
                Visit(child, file)
            elif child.kind in (K.CLASS_DECL, K.STRUCT_DECL, K.ENUM_DECL, K.TYPEDEF_DECL, K.TYPE_ALIAS_DECL,
                                K.FUNCTION_DECL, K.FUNCTION_TEMPLATE, K.CLASS_TEMPLATE, K.VAR_DECL, K.UNION_DECL):
                facts["declared"].append([file, child.spelling])
    for file, line, top in order:
        if file.endswith(".h"):
            if top.kind == K.NAMESPACE:
                facts["declared"].append([file, top.spelling])
                Visit(top, file)
            elif top.spelling:
                facts["declared"].append([file, top.spelling])


def WrittenDeleted(path):
    """The deleted functions a file declares as written: {line: the first word of its declaration}."""
    tokens = Lex(path)
    lines = {tokens[i][0] for i in range(1, len(tokens)) if tokens[i][2] == "delete" and tokens[i - 1][2] == "="}
    return {line: next(t[2] for t in tokens if t[0] == line) for line in lines}


def _EventOrder(order, facts, tree):
    """Where the event classes came in, whether each deleted operator of the
    rule header was declared as written on the class it names, and any `<<`
    of the core read in between."""
    rule = os.path.join(tree.root, RAW_RULE)
    written = WrittenDeleted(rule) if os.path.isfile(rule) else {}
    facts["written"] = sorted(written)
    events = False
    for file, line, top in order:
        if written and set(written) <= set(facts["deleted"]):
            break
        if file == RAW_RULE and top.kind == K.FUNCTION_DECL and top.spelling == "operator<<" and line in written:
            params = list(top.get_arguments())
            taken = params[0].type.get_pointee().get_declaration().spelling if params else None
            if taken and taken == written[line]:
                facts["deleted"].append(line)
            continue
        if not events and EVENT_HEADER.match(file) and top.kind == K.CLASS_DECL and top.is_definition():
            events = True
            continue
        if events and not file.startswith("platform/") and file != RAW_RULE:
            facts["early"].append([file, line, [[t.location.line, t.location.file.name and tree.Name(t.location.file.name)]
                                                for t in top.get_tokens() if t.spelling == "<<"]])


class _Macros:
    """The macros a unit defined and where it expanded them, to tell where
    a name that came out of an expansion was written."""

    def __init__(self):
        self.definitions = {}  # name: (tree file or None, the tokens after the name)
        self.expansions = {}   # (tree file, offset): the expansion cursor

    def WrittenIn(self, file, offset, name):
        """The file that spells `name` for a reference the compiler placed at
        (file, offset): the file itself where no macro expands there, the
        caller's where the invocation's arguments spell it, the defining
        file of the macro whose body spells it, None where no text spells it
        whole (token pasting)."""
        expansion = self.expansions.get((file, offset))
        if expansion is None:
            return file
        words = [t.spelling for t in expansion.get_tokens()]
        if name in words[1:]:
            return file
        queue, seen = [w for w in words if w in self.definitions], set()
        while queue:
            macro = queue.pop(0)
            if macro in seen:
                continue
            seen.add(macro)
            where, body = self.definitions[macro]
            if name in body:
                return where
            queue += [w for w in body if w in self.definitions and w not in seen]
        return None


def _Walk(cursor, parent, facts, tree, Where, macros):
    kind = cursor.kind
    if kind in (K.MEMBER_REF_EXPR, K.DECL_REF_EXPR, K.USING_DECLARATION):
        ref = cursor.referenced
        name = cursor.spelling
        if name not in WATCHED and not (ref is not None and ref.semantic_parent is not None
                                        and ref.semantic_parent.spelling == "ctxfail"):
            pass
        elif kind == K.USING_DECLARATION or (ref is not None and ref.kind in (
                K.FUNCTION_DECL, K.CXX_METHOD, K.FUNCTION_TEMPLATE, K.CONVERSION_FUNCTION)):
            file, line = Where(cursor)
            offset = cursor.location.offset
            spelledName = macros.WrittenIn(file, offset, name)
            syntax = False
            if name == "operator<<" and (file, offset) in macros.expansions:
                syntax = macros.WrittenIn(file, offset, "operator") is None
            elif name == "operator<<" and file is not None:
                with open(os.path.join(tree.root, file), "rb") as f:
                    f.seek(offset)
                    syntax = f.read(2) == b"<<"
            base = None
            if kind == K.MEMBER_REF_EXPR:
                first = next(iter(cursor.get_children()), None)
                if first is not None:
                    words = [t.spelling for t in first.get_tokens()]
                    base = words[0] if words else first.spelling
            owner = ref.semantic_parent.spelling if ref is not None and ref.semantic_parent is not None else None
            method = ref is not None and ref.kind == K.CXX_METHOD
            facts["refs"].append([file, line, kind.name, name, spelledName, syntax, base, owner, method])
            if kind == K.DECL_REF_EXPR and owner == "ctxfail":
                facts["ctxfail"].append([file, line, name])
    elif kind == K.CALL_EXPR:
        file, line = Where(cursor)
        ref = cursor.referenced
        if ref is not None and ref.kind == K.CONSTRUCTOR and cursor.spelling == "TAVError":
            args = list(cursor.get_arguments())
            if args and args[0].kind == K.CXX_BOOL_LITERAL_EXPR:
                facts["tavparts"].append([file, line])
        if cursor.spelling in ("syscall", "kill", "fcntl") and ref is not None and ref.kind == K.FUNCTION_DECL:
            facts["calls"].append([file, line, cursor.spelling, _CallArgs(cursor)])
    elif kind == K.ASM_STMT or kind == K.MS_ASM_STMT:
        facts["asm"].append(list(Where(cursor)))
    elif kind == K.IF_STMT:
        children = list(cursor.get_children())
        _Unread(cursor, children, facts, Where)
    for child in cursor.get_children():
        _Walk(child, cursor, facts, tree, Where, macros)


def _CallArgs(cursor):
    """A call's arguments as written: the tokens between its parentheses,
    split at the commas outside any bracket."""
    words = [t.spelling for t in cursor.get_tokens()]
    if "(" not in words:
        return []
    args, depth, current = [], 0, []
    for w in words[words.index("(") + 1:]:
        if w in ("(", "[", "{"):
            depth += 1
        elif w in (")", "]", "}"):
            if depth == 0:
                break
            depth -= 1
        if w == "," and depth == 0:
            args.append(" ".join(current))
            current = []
        else:
            current.append(w)
    if current:
        args.append(" ".join(current))
    return args


def _Unread(cursor, children, facts, Where):
    """An if whose condition tests a read's answer and whose statement fails with Unread."""
    statements = [c for c in children if c.kind.is_statement() and c.kind != K.DECL_STMT]
    if not statements:
        return
    then = statements[0]
    if then.kind == K.COMPOUND_STMT:
        then = next(iter(then.get_children()), None)
    if then is None or then.kind != K.RETURN_STMT:
        return
    calls = [c for c in then.walk_preorder() if c.kind == K.MEMBER_REF_EXPR and c.spelling == "Unread"]
    if not calls:
        return
    tests = [c for c in children if c.kind.is_expression()]
    if not tests:
        return
    words = [t.spelling for t in tests[0].get_tokens()]
    tested = any(w in ("PropertyQueryFailed", "Failed") and i + 1 < len(words) and words[i + 1] == "("
                 for i, w in enumerate(words)) or any(w == "<" and i + 1 < len(words) and words[i + 1] == "0"
                                                      for i, w in enumerate(words))
    if tested:
        facts["unread"].append(list(Where(then)))


def _Pch(job):
    """A header precompiled for one set of flags; None where it does not build."""
    directory, arguments, out, header = job
    index = ci.Index.create()
    cwd = os.getcwd()
    os.chdir(directory)
    try:
        tu = index.parse(header, args=arguments + ["-x", "c++-header"])
        if any(d.severity >= ci.Diagnostic.Error for d in tu.diagnostics):
            return None
        tu.save(out)
        return out
    except (ci.TranslationUnitLoadError, ci.TranslationUnitSaveError):
        return None
    finally:
        os.chdir(cwd)


class _InProcess:
    """A pool of one: a small tree is parsed where it is asked for."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False

    def map(self, function, items, chunksize=1):
        return [function(item) for item in items]


UNITY = re.compile(r"/tests/CMakeFiles/(test_\w+)\.dir/Unity/unity_\d+_cxx\.cxx$")


def _Key_(directory, args):
    return directory, tuple(a for a in args if not a.startswith("-W"))


def Parse(root, database, folders, bodies, out, jobs, alone=(), precompile=True):
    """Parses every unit of the database whose source lies in one of the
    folders, and each header of `alone` no unit read (with the flags of a unit
    of its folder), and every unity batch of a test binary, and writes their
    facts to `out` (JSON). Code is read only in the folders of `bodies`;
    elsewhere only what the files include and declare. With `precompile`,
    the system's headers are precompiled once for each set of flags, which
    a tree of many units repays."""
    tree = Tree(root)
    with open(database) as f:
        entries = json.load(f)
    units, batches, seen = [], [], set()
    for e in entries:
        path = os.path.join(e["directory"], e["file"])
        if UNITY.search(path):
            # The build's precompiled header is its compiler's own (gcc's, or
            # clang's for the build's flags): the header it holds is
            # precompiled again for the parse below.
            args, header, words = [], None, Arguments(e)
            i = 0
            while i < len(words):
                w = words[i:i + 4]
                if w[:1] == ["-include"] and len(w) > 1:
                    header, i = w[1], i + 2
                elif w[:3] == ["-Xclang", "-include", "-Xclang"] and len(w) > 3:
                    header, i = w[3], i + 4
                elif w[:3] == ["-Xclang", "-include-pch", "-Xclang"]:
                    i += 4
                else:
                    args.append(words[i])
                    i += 1
            batches.append((path, e["directory"], args, header))
            continue
        source = tree.Name(path)
        if source is None or source in seen or source.split("/")[0] not in folders:
            continue
        seen.add(source)
        units.append((source, e["directory"], Arguments(e)))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    base = os.path.abspath(out)
    system = os.path.join(HERE, "system-headers.h")
    keys = sorted({_Key_(d, a) + (system,) for s, d, a in units} | {_Key_(d, a) + (h,) for u, d, a, h in batches if h})
    if not precompile:
        keys = [k for k in keys if k[2] != system]
    with (ProcessPoolExecutor(jobs) if jobs > 1 else _InProcess()) as pool:
        made = list(pool.map(_Pch, [(k[0], list(k[1]), "%s.%d.pch" % (base, n), k[2]) for n, k in enumerate(keys)]))
        pchs = dict(zip(keys, made))
        work = [(tree.root, s, d, a, pchs.get(_Key_(d, a) + (system,)), s.split("/")[0] in bodies) for s, d, a in units]
        tests = pool.map(ParseTests, [(tree.root, u, d, a + ([] if h and pchs[_Key_(d, a) + (h,)] else
                                                            ["-include", h] if h else []),
                                       pchs[_Key_(d, a) + (h,)] if h else None) for u, d, a, h in batches])
        facts = list(pool.map(ParseUnit, work, chunksize=1))
        read = set()
        for f in facts:
            read.update(f["entered"])
        byFolder = {}
        for s, d, a in units:
            byFolder.setdefault(s.split("/")[0], (d, a))
        more = []
        for header in alone:
            folder = header.split("/")[0]
            if header in read or not units:
                continue
            d, a = byFolder.get(folder, (units[0][1], units[0][2]))
            more.append((tree.root, header, d, a + ["-x", "c++", "-Wno-pragma-once-outside-header"],
                         pchs.get(_Key_(d, a) + (system,)), folder in bodies))
        facts += list(pool.map(ParseUnit, more, chunksize=1))
        tests = list(tests)
    for p in pchs.values():
        if p and os.path.exists(p):
            os.remove(p)
    with open(out, "w") as f:
        json.dump({"root": tree.root, "units": facts, "tests": tests}, f)
    return facts


def _Key(cursor):
    """What a file-local declaration names, as a clash would be judged: a
    function with its parameter types (overloads do not clash), an alias
    with what it names (an alias declared again for the same is no clash)."""
    kind = cursor.kind
    if kind in (K.FUNCTION_DECL, K.FUNCTION_TEMPLATE):
        return "%s(%s)" % (cursor.spelling, ",".join(a.type.get_canonical().spelling for a in cursor.get_arguments())), ""
    if kind in (K.TYPEDEF_DECL, K.TYPE_ALIAS_DECL):
        return cursor.spelling, "=" + cursor.underlying_typedef_type.get_canonical().spelling
    if kind == K.NAMESPACE_ALIAS:
        return cursor.spelling, "=" + "".join(t.spelling for t in cursor.get_tokens()).split("=", 1)[-1].rstrip(";")
    return cursor.spelling, ""


def ParseTests(job):
    """Facts of one unity batch of a test binary: each test file's own names
    (its anonymous namespace's, and what it declares static outside any
    namespace) and the using-directives and aliases it leaves at namespace
    scope. job = (root, unity source, directory, arguments, pch)."""
    root, unity, directory, arguments, pch = job
    tree = Tree(root)
    index = ci.Index.create()
    options = ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES | ci.TranslationUnit.PARSE_INCOMPLETE
    cwd = os.getcwd()
    os.chdir(directory)
    try:
        tu = index.parse(unity, args=arguments + (["-include-pch", pch] if pch else []), options=options)
    finally:
        os.chdir(cwd)
    binary = UNITY.search(unity)
    facts = {"binary": binary.group(1) if binary else unity, "files": [], "names": [], "directives": [], "namespaces": [],
             "aliases": [], "errors": []}
    for d in tu.diagnostics:
        if d.severity >= ci.Diagnostic.Error:
            facts["errors"].append(str(d))
    for inc in tu.get_includes():
        if inc.depth == 1:
            name = tree.Name(inc.include.name)
            if name:
                facts["files"].append(name)
    files = set(facts["files"])

    def Visit(cursor, scope, file):
        for c in cursor.get_children():
            where = tree.Name(c.location.file.name) if c.location.file else None
            if where not in files or (file is not None and where != file):
                continue
            if c.kind == K.NAMESPACE:
                inner = "anon" if not c.spelling or scope == "anon" else "named:" + c.spelling
                if inner != "anon":
                    facts["namespaces"].append([where, inner])
                Visit(c, inner, where)
            elif c.kind == K.USING_DIRECTIVE:
                words = [t.spelling for t in c.get_tokens()]
                facts["directives"].append([where, c.location.line, scope, "".join(words[2:]).rstrip(";")])
            elif c.kind == K.LINKAGE_SPEC:
                Visit(c, scope, where)
            elif scope == "anon" or (scope == "global" and c.storage_class == ci.StorageClass.STATIC):
                if not c.spelling or c.kind in (K.USING_DECLARATION, K.STATIC_ASSERT):
                    continue
                # A member defined outside its class is its class's.
                if c.semantic_parent is not None and c.semantic_parent.kind not in (K.NAMESPACE, K.TRANSLATION_UNIT):
                    continue
                key, target = _Key(c)
                facts["names"].append([key, where, target])
                if c.kind == K.ENUM_DECL and not c.is_scoped_enum():
                    for e in c.get_children():
                        facts["names"].append([e.spelling, where, ""])
            elif c.kind in (K.TYPEDEF_DECL, K.TYPE_ALIAS_DECL, K.NAMESPACE_ALIAS):
                facts["aliases"].append([where, c.location.line, scope, c.spelling])

    Visit(tu.cursor, "global", None)
    return facts
