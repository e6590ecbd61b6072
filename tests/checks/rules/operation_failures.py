"""A context fails an operation one way: through the operation's
OperationFailures (context/OperationFailures.h), whose builders take the line
of their call. Refused, as the compiler reads each source of the core: the
read macro with its hidden return and the class it read through; a call
through ctxfail::, which holds only the names a failure carries; __LINE__ in
context/ and contexts/; a read's answer tested by hand and failed with
Unread; a TAVError built from its parts outside common/."""

from source import Lex

CORE = ("common", "context", "contexts", "job", "agentshared", "agent", "legacy")


def Check(run):
    said = set()

    def Refuse(file, line, why):
        if (file, line, why) not in said:
            said.add((file, line, why))
            run.Refuse("%s:%d: %s" % (file, line, why))

    def Mine(file):
        return file is not None and file.split("/")[0] in CORE

    for unit in run.units:
        for file, line, name in unit["ctxfail"]:
            if Mine(file):
                Refuse(file, line, "ctxfail::%s(): failures are built by the operation's OperationFailures" % name)
        for file, line in unit["tavparts"]:
            if Mine(file) and not file.startswith("common/"):
                Refuse(file, line, "a TAVError built from its parts: build it with the operation's OperationFailures")
        for file, line in unit["unread"]:
            if file is not None and file.split("/")[0] in ("context", "contexts"):
                Refuse(file, line, "a read's answer tested by hand and failed with Unread: OperationFailures::Read judges it")
    # The names that are gone, and __LINE__, as the lexer reads each file.
    for path in run.Files(*CORE):
        for line, kind, word, first in Lex(run.Path(path)):
            if kind != "IDENTIFIER":
                continue
            if word in ("ORA_READ_OR_RETURN", "ValueReads"):
                Refuse(path, line, "%s: a read is judged by its operation's OperationFailures::Read" % word)
            elif word == "__LINE__" and path.split("/")[0] in ("context", "contexts"):
                Refuse(path, line, "__LINE__: a failure takes the line of its builder's call")
