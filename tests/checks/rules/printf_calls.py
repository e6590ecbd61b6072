"""Every log line, failure text, first error, screen line and event argument
of the core goes through the formatting entry (common/ShownFormat.h), which
shows each text value from outside. Judged on what each unit's code refers
to: a reference to such a function counts wherever its name was written
(token pasting, a macro of another name, a file of any name included), and
only the entry and the files that declare or define a function may write its
name. An event's `operator<<` is named only where one is declared: the
deleted overloads of common/RawEventArguments.h meet only the `<<` form.
A format's precision on %s cuts a shown text, maybe inside an escape: no
literal of the core holds one, as clang's lexer reads the literals."""

import re

from source import CoreFolders, Lex

# file -> the names it may write (a pattern), and why.
ALLOWED = [
    ("common/ShownFormat.h", r".", "the entry itself"),
    ("common/MakeString.h", r"^MakeString$", "declares it"),
    ("common/MakeString.cpp", r"^MakeString$", "defines it; the entry's failure texts share its rules"),
    ("common/LogWriter.h", r"^(Writer|WriteV)$", "the log writer's line, reached only through ORA_LOG"),
    ("agentshared/FirstError.h", r"^Record$", "declares it"),
    ("agentshared/FirstError.cpp", r"^Record$", "defines it: composes the text an executable passes to SetFirstErr"),
    ("agent/OraAgentBase20.h", r"^SetFirstErr$", "declares it"),
    ("legacy/OraAgentBase.h", r"^SetFirstErr$", "declares it"),
    ("agent/OraAgentBase20JobObject.cpp", r"^(SetFirstErr|Record)$", "SetFirstErr hands its values on"),
    ("legacy/OraAgentBaseJobObject.cpp", r"^(SetFirstErr|Record)$", "SetFirstErr hands its values on"),
    ("agentshared/OraInfoRequests.h", r"^Fail$", "declares it"),
    ("agentshared/ShownFirstError.h", r"^Fail$", "ORA_FAIL, the entry's form for a failed request"),
    ("agentshared/OraInfoRequests.cpp", r"^(Fail|Record)$", "Fail hands its values on"),
    ("common/TAVError.cpp", r"^AppendArguments$", "raises an event message whose arguments came through the entry"),
    ("common/EvMessageContainer.h", r"^AddArgument$", "the event message's own appenders, which the core cannot call"),
]
# Called on an object: the event library's debug log; the log writer's line;
# the first error and failed information request; an event's arguments.
MEMBERS = {"Debug", "DebugLvl", "Error", "WriteV", "SetFirstErr", "Fail", "addArgument", "AddArgument", "AppendArguments"}
# Called by name: the utility library's error, MakeString, the first error and
# its record, the log writer's line, the C library's printing, an event's appenders.
FUNCTIONS = {"ErrorErrNo", "MakeString", "SetFirstErr", "Record", "Writer", "printf", "fprintf", "dprintf", "vprintf",
             "vfprintf", "vdprintf", "puts", "fputs", "syslog", "vsyslog", "addArgument", "AddArgument",
             "AppendArguments"}
PRECISION = re.compile(r"%[-+ #0]*(?:\d+|\*)?\.(?:\d+|\*)?s")


def _MayName(file, name):
    return any(f == file and re.search(p, name) for f, p, _ in ALLOWED)


def Check(run):
    core = tuple(f + "/" for f in CoreFolders())
    for unit in run.units:
        for file, line, kind, name, spelled, syntax, base, owner, method in unit["refs"]:
            if file is None or not file.startswith(core):
                continue
            if name == "operator<<":
                if kind == "USING_DECLARATION" or kind == "MEMBER_REF_EXPR" or not syntax:
                    run.Refuse("%s:%d: operator<< named outside a declaration: %s" % (file, line, run.Line(file, line)))
                continue
            if kind == "USING_DECLARATION":
                continue
            explicit = kind == "MEMBER_REF_EXPR" and base is not None
            watched = (explicit and (name in MEMBERS or (name == "Write" and base == "g_ptrLogWriter"))) \
                or (kind == "MEMBER_REF_EXPR" and not explicit and name in FUNCTIONS) \
                or (kind == "DECL_REF_EXPR" and (name in FUNCTIONS or (method and name in MEMBERS)))
            if watched and not _MayName(spelled, name):
                run.Refuse("%s:%d: a printf-style call outside the formatting entry (%s): %s"
                           % (file, line, name, run.Line(file, line)))
    files = set(run.Files(*CoreFolders()))
    for unit in run.units:
        files.update(f for f in unit["entered"] if f.startswith(core))
    for path in sorted(files):
        for line, kind, text, first in Lex(run.Path(path)):
            if kind == "LITERAL" and not text.endswith("'") and PRECISION.search(text):
                run.Refuse("%s:%d: a text cut by its format's precision: %s" % (path, line, run.Line(path, line)))
